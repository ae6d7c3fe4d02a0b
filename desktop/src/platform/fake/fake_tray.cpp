#include "platform/fake/fake_tray.hpp"

namespace quellora::platform::fake {

Result<void> FakeTray::set_menu(Menu menu) {
  const std::string call = "tray." + id_ + ".set_menu";
  if (auto error = faults_.check("set_menu")) {
    log_->add(call + " (failed)");
    return std::unexpected(*error);
  }
  log_->add(call);
  menu_ = std::move(menu);
  return {};
}

Result<void> FakeTray::set_label(std::string_view item_id, std::string_view text) {
  const std::string call =
      "tray." + id_ + ".set_label " + std::string(item_id) + " " + std::string(text);
  if (auto error = faults_.check("set_label")) {
    log_->add(call + " (failed)");
    return std::unexpected(*error);
  }
  log_->add(call);
  TRY(relabel(menu_, item_id, text));
  return {};
}

Result<void> FakeTray::set_tooltip(std::string_view text) {
  const std::string call = "tray." + id_ + ".set_tooltip " + std::string(text);
  if (auto error = faults_.check("set_tooltip")) {
    log_->add(call + " (failed)");
    return std::unexpected(*error);
  }
  log_->add(call);
  tooltip_ = std::string(text);
  return {};
}

}  // namespace quellora::platform::fake
