#pragma once
// The application handle: what the host's own code (setup hook, commands, menu dispatch,
// worker threads) sees of the running application. Free of toolkit types.

#include <filesystem>
#include <functional>
#include <memory>
#include <stop_token>
#include <string_view>

#include "base/error.hpp"
#include "platform/app_config.hpp"
#include "platform/services.hpp"
#include "platform/tray.hpp"
#include "platform/updater.hpp"
#include "platform/window.hpp"

namespace quellora::platform {

class Application {
 public:
  virtual ~Application() = default;

  virtual const AppConfig& config() const = 0;

  // Windows: created by the host (none is created automatically), found by label.
  virtual Result<WindowPtr> create_window(WindowSpec spec) = 0;
  virtual WindowPtr window(std::string_view label) = 0;

  // The tray icons declared in the configuration exist once the application is built.
  virtual TrayPtr tray(std::string_view id) = 0;

  virtual Opener& opener() = 0;
  virtual Notifications& notifications() = 0;
  // Sets up a fresh updater from the updater configuration; fails when it cannot be used.
  // Callable from any thread; each check takes its own. Once `stop` is requested, the
  // updater's calls give up at once (a request under way is cancelled) and fail.
  virtual Result<UpdaterPtr> create_updater(std::stop_token stop) = 0;
  // Whether a login entry starts this program; never null. Fails when the definition attached
  // no launch at login.
  virtual Result<LaunchAtLogin*> launch_at_login() = 0;

  // The per-user data folder named after the identifier (it need not exist yet).
  virtual Result<std::filesystem::path> data_dir() = 0;

  // Runs `task` on the UI thread; callable from any thread.
  virtual void post(std::function<void()> task) = 0;
  virtual bool on_ui_thread() const = 0;

  // Asks the event loop to end with `code`; fails when the request cannot be delivered.
  virtual Result<void> exit(int code) = 0;
  // Ends this process and starts the program again; does not return.
  [[noreturn]] virtual void restart() = 0;
};

}  // namespace quellora::platform
