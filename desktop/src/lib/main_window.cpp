#include "lib/main_window.hpp"

#include <memory>

#include "lib/bridge_js.hpp"
#include "lib/config.hpp"
#include "lib/navigation.hpp"
#include "lib/page_crashes.hpp"
#include "lib/quit.hpp"
#include "tray/tray_menu.hpp"

namespace quellora::app {

platform::WindowSpec main_window_spec(platform::Application& app,
                                      const platform::WindowConfig& entry) {
  // The application handle outlives every window, so the rules may keep a reference to it.
  auto unprompted = std::make_shared<UnpromptedOpens>();
  return {
      .config = entry,
      .init_script = std::string(bridge_js()),
      .on_navigation =
          [&app, unprompted](std::string_view url, bool user_gesture) {
            return navigation_rule(app, url, user_gesture, *unprompted);
          },
      .on_new_window = [&app](std::string_view url) { new_window_rule(app, url); },
      .on_page_crashed =
          [&app, crashes = std::make_shared<PageCrashes>()] {
            answer_page_crash(app, *crashes, PageCrashes::Clock::now());
          },
  };
}

base::Result<platform::WindowPtr> create_main_window(platform::Application& app,
                                                     const platform::WindowConfig& entry) {
  return app.create_window(main_window_spec(app, entry));
}

bool tray_is_shown(platform::Application& app) {
  const platform::TrayPtr tray = app.tray(tray::kTrayId);
  return tray && tray->has_host();
}

namespace {

// Ctrl+Q, matched exactly: with Shift or Alt held it is another key.
const platform::Accelerator kQuitShortcut{platform::Accelerator::control, platform::Key::q};

}  // namespace

bool window_event_rule(platform::Application& app, const platform::WindowPtr& window,
                       const platform::WindowEvent& event) {
  using Kind = platform::WindowEvent::Kind;
  switch (event.kind) {
    case Kind::download_requested:
      return true;  // the window has no place for downloads: nothing is ever saved
    case Kind::key_pressed:
      if (event.key != kQuitShortcut) return false;
      quit(app);
      return true;
    case Kind::close_requested:
      if (!window) return true;
      // Asked at every close: a tray host may come or go while the program runs. Without one a
      // hidden window could never be brought back, so it goes to the dock instead.
      if (tray_is_shown(app))
        (void)window->hide();
      else
        (void)window->minimize();
      return true;
  }
  return false;
}

void install_window_rules(platform::Application& app, const platform::WindowPtr& window) {
  // A weak reference: the window owns its handler, which must not keep the window alive. The
  // application handle outlives every window.
  window->on_event(
      [&app, weak = std::weak_ptr<platform::Window>(window)](const platform::WindowEvent& event) {
        return window_event_rule(app, weak.lock(), event);
      });
}

platform::WindowPtr find_main_window(platform::Application& app) {
  return app.window(kMainWindowLabel);
}

}  // namespace quellora::app
