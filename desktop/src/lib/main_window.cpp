#include "main_window.hpp"

#include <memory>

#include "bridge_js.hpp"
#include "config.hpp"
#include "navigation.hpp"

namespace quellora::app {

shell::WindowSpec main_window_spec(shell::Application& app, const shell::WindowConfig& entry) {
  // The application handle outlives every window, so the rules may keep a reference to it.
  return {
      .config = entry,
      .init_script = std::string(bridge_js()),
      .on_navigation = [&app](std::string_view url) { return navigation_rule(app, url); },
      .on_new_window = [&app](std::string_view url) { new_window_rule(app, url); },
  };
}

shell::Result<shell::WindowPtr> create_main_window(shell::Application& app,
                                                   const shell::WindowConfig& entry) {
  return app.create_window(main_window_spec(app, entry));
}

void install_close_rule(const shell::WindowPtr& window) {
  // A weak reference: the window owns its handler, which must not keep the window alive.
  window->on_event([weak = std::weak_ptr<shell::Window>(window)](shell::WindowEvent event) {
    if (event != shell::WindowEvent::close_requested) return false;
    if (const auto window = weak.lock()) (void)window->hide();
    return true;
  });
}

shell::WindowPtr find_main_window(shell::Application& app) { return app.window(kMainWindowLabel); }

}  // namespace quellora::app
