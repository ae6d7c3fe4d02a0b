#include "platform/toggle.hpp"

#include <filesystem>

namespace quellora::platform {

void toggle_hotkeys(const std::vector<HotkeyBinding>& hotkeys, Application& app) {
  for (const auto& binding : hotkeys) {
    if (!binding.handler) continue;
    binding.handler(app, KeyState::pressed);
    binding.handler(app, KeyState::released);
  }
}

bool runs_this_program(bool same_file, std::string_view own_path, std::string_view their_path) {
  if (same_file) return true;
  if (own_path.empty() || their_path.empty()) return false;
  if (own_path == their_path) return true;
  return std::filesystem::path(their_path).filename() == std::filesystem::path(own_path).filename();
}

std::optional<int> toggle_exit_status(const Result<ToggleSent>& sent, std::ostream& errors) {
  if (!sent) {
    errors << "quellora --toggle: " << sent.error().message << '\n' << std::flush;
    return 1;
  }
  if (*sent == ToggleSent::delivered) return 0;
  return std::nullopt;
}

}  // namespace quellora::platform
