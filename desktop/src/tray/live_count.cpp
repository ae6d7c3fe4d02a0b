#include "tray/live_count.hpp"

namespace quellora::tray {

std::string live_count_text(std::optional<std::uint32_t> count) {
  if (!count) return "\U0001F7E2 Active Sadhaks in Dhyan: connecting\u2026";
  if (*count == 1) return "\U0001F7E2 1 Active Sadhak in Dhyan";
  return "\U0001F7E2 " + std::to_string(*count) + " Active Sadhaks in Dhyan";
}

void set_live_count(LiveCount& live, std::uint32_t count) {
  // Nothing is recorded without a line to show it on, so the first count after the tray setup
  // is always shown.
  const auto icon = live.tray.lock();
  if (!icon) return;
  if (auto last = live.last_shown.lock()) {
    if (**last == count) return;
    **last = count;
  }  // an unusable lock records nothing, and the line is still set
  (void)icon->set_label(kCountLine, live_count_text(count));
}

}  // namespace quellora::tray
