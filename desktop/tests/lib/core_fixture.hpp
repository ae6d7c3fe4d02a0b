#pragma once
// A fake application carrying the built-in configuration, with the main window created the
// way the setup hook creates it (bridge script, navigation and new-window rules, close rule).

#include <memory>

#include "lib/config.hpp"
#include "lib/main_window.hpp"
#include "shell/fake/fake_application.hpp"

namespace quellora::testing {

inline shell::AppDefinition core_definition() {
  shell::AppDefinition definition;
  definition.config = app::app_config();
  return definition;
}

struct CoreHost {
  explicit CoreHost(bool with_window = true)
      : app(core_definition(), std::make_shared<shell::fake::CallLog>(), std::nullopt) {
    app.attach_services_and_state();
    if (with_window) {
      auto created = app::create_main_window(app, *app.config().window("main"));
      if (created) app::install_close_rule(app, *created);
    }
    app.clear_calls();
  }
  std::shared_ptr<shell::fake::FakeWindow> window() { return app.fake_window("main"); }
  std::vector<std::string> calls() const { return app.calls(); }

  shell::fake::FakeApplication app;
};

inline std::string site(std::string_view path = "") {
  return std::string(app::site_origin()) + std::string(path);
}
inline std::string www(std::string_view path = "") {
  return "https://" + app::www_host() + std::string(path);
}

}  // namespace quellora::testing
