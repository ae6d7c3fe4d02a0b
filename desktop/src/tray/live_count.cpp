/*
 * Words the tray's count line and updates it when a reported count differs from the last one,
 * doing nothing until the tray state is registered.
 */
#include "tray/live_count.hpp"

namespace quellora::tray {

std::string live_count_text(std::optional<std::uint32_t> count) {
  if (!count) return "\U0001F7E2 Active Sadhaks in Dhyan: connecting\u2026";
  if (*count == 1) return "\U0001F7E2 1 Active Sadhak in Dhyan";
  return "\U0001F7E2 " + std::to_string(*count) + " Active Sadhaks in Dhyan";
}

void set_live_count(platform::Application& app, std::uint32_t count) {
  const auto live = app.state().get<TrayLiveCount>();
  if (!live) return;
  if (auto last = live->last_shown.lock()) {
    // An empty optional equals no number, so a first report of 0 is still shown.
    if (**last == count) return;
    **last = count;
  }  // an unusable lock records nothing, and the line is still set
  if (const auto icon = live->tray.lock())
    (void)icon->set_label(kCountLine, live_count_text(count));
}

}  // namespace quellora::tray
