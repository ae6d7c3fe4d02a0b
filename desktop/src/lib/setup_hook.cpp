#include "lib/setup_hook.hpp"

#include "lib/config.hpp"
#include "lib/main_window.hpp"
#include "tray/tray_menu.hpp"

namespace quellora::app {

base::Result<void> setup_hook(platform::Application& app, Host& host) {
  // Never fails: an unusable queue file leaves the queue empty.
  load_queue(app, host.queue);

  const platform::WindowConfig* entry = app.config().window(kMainWindowLabel);
  if (entry == nullptr) {
    host.setup_stop = kStopMainWindowConfig;
    return base::fail(kStopMainWindowConfig);
  }
  install_window_rules(app, TRY(create_main_window(app, *entry)));

  return tray::setup(app, host.live_count);
}

}  // namespace quellora::app
