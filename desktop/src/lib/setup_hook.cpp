#include "setup_hook.hpp"

#include "config.hpp"
#include "main_window.hpp"
#include "offline_queue.hpp"
#include "tray/tray_menu.hpp"

namespace quellora::app {

shell::Result<void> setup_hook(shell::Application& app, std::optional<std::string>& stop) {
  // Never fails: an unusable queue file leaves the queue empty.
  load_offline_queue(app);

  const shell::WindowConfig* entry = app.config().window(kMainWindowLabel);
  if (entry == nullptr) {
    stop = kStopMainWindowConfig;
    return shell::fail(kStopMainWindowConfig);
  }
  install_close_rule(app, TRY(create_main_window(app, *entry)));

  return tray::setup(app);
}

}  // namespace quellora::app
