#include "platform/fake/fake_services.hpp"

namespace quellora::platform::fake {

std::string describe(const Accelerator& accelerator) {
  std::string text;
  if (accelerator.modifiers & Accelerator::control) text += "Control+";
  if (accelerator.modifiers & Accelerator::shift) text += "Shift+";
  if (accelerator.modifiers & Accelerator::alt) text += "Alt+";
  if (accelerator.modifiers & Accelerator::super) text += "Super+";
  return text + key_name(accelerator.key);
}

namespace {
Result<void> recorded(CallLog& log, const Faults& faults, std::string_view operation,
                      std::string call) {
  if (auto error = faults.check(operation)) {
    log.add(call + " (failed)");
    return std::unexpected(*error);
  }
  log.add(std::move(call));
  return {};
}
}  // namespace

Result<void> FakeOpener::open_url(std::string_view url) {
  return recorded(*log_, faults_, "open", "opener.open " + std::string(url));
}

Result<void> FakeNotifications::show(std::string_view title, std::string_view body) {
  return recorded(*log_, faults_, "show",
                  "notify " + std::string(title) + " | " + std::string(body));
}

Result<bool> FakeLaunchAtLogin::enabled() {
  TRY(recorded(*log_, faults_, "enabled", "launch_at_login.enabled"));
  return enabled_;
}

Result<void> FakeHotkeys::register_hotkey(const Accelerator& accelerator,
                                          std::function<void(KeyState)> handler) {
  auto result = recorded(*log_, faults_, "register", "hotkeys.register " + describe(accelerator));
  if (result) {
    registered_.push_back(accelerator);
    handlers_.push_back(std::move(handler));
  }
  return result;
}

}  // namespace quellora::platform::fake
