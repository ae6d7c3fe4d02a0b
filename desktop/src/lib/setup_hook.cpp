#include "lib/setup_hook.hpp"

#include "lib/config.hpp"
#include "lib/main_window.hpp"
#include "lib/offline_queue.hpp"
#include "tray/tray_menu.hpp"

namespace quellora::app {

base::Result<void> setup_hook(platform::Application& app, std::optional<std::string>& stop) {
  // Never fails: an unusable queue file leaves the queue empty.
  load_offline_queue(app);

  const platform::WindowConfig* entry = app.config().window(kMainWindowLabel);
  if (entry == nullptr) {
    stop = kStopMainWindowConfig;
    return base::fail(kStopMainWindowConfig);
  }
  install_window_rules(app, TRY(create_main_window(app, *entry)));

  return tray::setup(app);
}

}  // namespace quellora::app
