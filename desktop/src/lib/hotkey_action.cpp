#include "lib/hotkey_action.hpp"

#include "lib/main_window.hpp"
#include "lib/open_at_path.hpp"
#include "platform/site_paths.hpp"
#include "url/url.hpp"

namespace quellora::app {

bool hotkey_finds_chamber(std::string_view address) {
  const auto parsed = url::parse(address);
  if (!parsed) return false;
  return parsed->pathname().starts_with(platform::kChamberPath) ||
         parsed->query().value_or("").find(platform::kChamberName) != std::string::npos;
}

HotkeyMove decide_hotkey(bool visible, bool focused, bool chamber) {
  if (!chamber) return HotkeyMove::open_chamber;
  if (visible && focused) return HotkeyMove::hide;
  return HotkeyMove::bring_forward;
}

void hotkey_action(platform::Application& app, platform::KeyState state) {
  if (state != platform::KeyState::pressed) return;
  const platform::WindowPtr window = find_main_window(app);
  if (!window) return;

  const bool visible = window->is_visible().value_or(false);
  const bool focused = visible && window->is_focused().value_or(false);
  const auto address = window->url();
  const bool chamber = address && hotkey_finds_chamber(*address);

  switch (decide_hotkey(visible, focused, chamber)) {
    case HotkeyMove::hide:
      (void)window->hide();
      break;
    case HotkeyMove::bring_forward:
      (void)window->show();
      (void)window->unminimize();
      (void)window->set_focus();
      break;
    case HotkeyMove::open_chamber:
      open_at_path(app, platform::kChamberPath);
      break;
  }
}

}  // namespace quellora::app
