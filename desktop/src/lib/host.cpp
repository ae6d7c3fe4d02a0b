#include "lib/host.hpp"

#include "lib/config.hpp"
#include "lib/main_window.hpp"
#include "lib/open_at_path.hpp"
#include "lib/quit.hpp"

namespace quellora::app {

void Host::stop_threads() {
  sign_in.stop_all();
  update_checks.stop_all();
}

platform::WindowPtr Host::main_window(platform::Application& app) { return find_main_window(app); }

void Host::open_at_path(platform::Application& app, std::string_view path) {
  app::open_at_path(app, path);
}

void Host::notify_unless_shielded(platform::Application& app, std::string_view title,
                                  std::string_view body) {
  app::notify_unless_shielded(app, shield, title, body);
}

void Host::quit(platform::Application& app) { app::quit(app); }

std::string_view Host::site_host() const { return app::site_host(); }

}  // namespace quellora::app
