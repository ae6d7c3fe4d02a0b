#include "main_window.hpp"

#include <memory>

#include "bridge_js.hpp"
#include "config.hpp"
#include "navigation.hpp"
#include "page_crashes.hpp"
#include "quit.hpp"

namespace quellora::app {

shell::WindowSpec main_window_spec(shell::Application& app, const shell::WindowConfig& entry) {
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

shell::Result<shell::WindowPtr> create_main_window(shell::Application& app,
                                                   const shell::WindowConfig& entry) {
  return app.create_window(main_window_spec(app, entry));
}

bool tray_is_shown(shell::Application& app) {
  const shell::TrayPtr tray = app.tray(kTrayId);
  return tray && tray->has_host();
}

void install_close_rule(shell::Application& app, const shell::WindowPtr& window) {
  // A weak reference: the window owns its handler, which must not keep the window alive. The
  // application handle outlives every window.
  window->on_event([&app, weak = std::weak_ptr<shell::Window>(window)](shell::WindowEvent event) {
    if (event == shell::WindowEvent::quit_requested) {
      quit(app);
      return false;
    }
    const auto window = weak.lock();
    if (!window) return true;
    // Asked at every close: a tray host may come or go while the program runs. Without one a
    // hidden window could never be brought back, so it goes to the dock instead.
    if (tray_is_shown(app))
      (void)window->hide();
    else
      (void)window->minimize();
    return true;
  });
}

shell::WindowPtr find_main_window(shell::Application& app) { return app.window(kMainWindowLabel); }

}  // namespace quellora::app
