#pragma once
// A fake application with the configured tray icon, the main window on the built-in page and the
// tray's menu-event listener.

#include <memory>

#include "lib/config.hpp"
#include "lib/shield.hpp"
#include "shell/fake/fake_application.hpp"
#include "tray/tray_menu.hpp"

namespace quellora::testing {

inline shell::AppDefinition tray_definition(bool with_tray) {
  shell::AppDefinition definition;
  if (with_tray) definition.config.trays = app::app_config().trays;
  definition.on_menu_event = [](shell::Application& app, std::string_view id) {
    tray::dispatch(app, id);
  };
  return definition;
}

struct TrayHost {
  explicit TrayHost(bool with_tray = true, bool with_window = true)
      : app(tray_definition(with_tray), std::make_shared<shell::fake::CallLog>(), std::nullopt) {
    app.attach_services_and_state();
    app.state().manage(std::make_shared<app::Shield>());
    if (with_window) {
      shell::WindowSpec spec;
      spec.config.label = "main";
      spec.config.url = "index.html";
      (void)app.create_window(std::move(spec));
    }
    app.clear_calls();
  }
  std::shared_ptr<shell::fake::FakeWindow> window() { return app.fake_window("main"); }

  shell::fake::FakeApplication app;
};

}  // namespace quellora::testing
