#pragma once
// The host: everything the program keeps while it runs, made before the application is built
// and outliving it. The application definition (app_definition.hpp) hands each command, the
// setup hook and the menu the pieces they work on, so nothing is looked up at run time. It is
// also the core's side of the tray (tray::TrayHost).

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "lib/offline_queue.hpp"
#include "lib/shield.hpp"
#include "lib/sign_in.hpp"
#include "platform/application.hpp"
#include "tray/live_count.hpp"
#include "tray/tray_host.hpp"
#include "tray/update_checks.hpp"

namespace quellora::app {

class Host final : public tray::TrayHost {
 public:
  // The sign-in listener's lifetime is the product's 300 seconds; tests shorten it.
  explicit Host(std::chrono::milliseconds sign_in_lifetime = kListenerLifetime)
      : sign_in(sign_in_lifetime) {}
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // Stops the sign-in listeners and the update checks and joins their threads. Called once the
  // event loop has ended, while the application they reach still exists.
  void stop_threads();

  // The host state, in the order it is made (and destroyed in reverse: the threads of the
  // update checks and the sign-in end before the shield and queue they use).
  OfflineQueue queue;
  Shield shield;  // lowered at every start
  SignIn sign_in;
  tray::LiveCount live_count;
  tray::UpdateChecks update_checks;
  // The fixed text of a setup stop, which ends the run with that text alone.
  std::optional<std::string> setup_stop;

  // tray::TrayHost
  platform::WindowPtr main_window(platform::Application& app) override;
  void open_at_path(platform::Application& app, std::string_view path) override;
  void notify_unless_shielded(platform::Application& app, std::string_view title,
                              std::string_view body) override;
  void quit(platform::Application& app) override;
  std::string_view site_host() const override;
};

}  // namespace quellora::app
