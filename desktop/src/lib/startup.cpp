#include "startup.hpp"

#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "command_table.hpp"
#include "hotkey_action.hpp"
#include "offline_queue.hpp"
#include "setup_hook.hpp"
#include "shield.hpp"
#include "sign_in.hpp"
#include "tray/tray_menu.hpp"
#include "tray/update_flow.hpp"

namespace quellora::app {

namespace {
int stop(std::ostream& errors, std::string_view text) {
  errors << text << '\n' << std::flush;
  return 1;
}
}  // namespace

int run(shell::Backend& backend, shell::AssetResolver assets, StartupParts parts,
        std::ostream& errors) {
  shell::Builder builder(backend);

  // The platform services, in the order the shell initialises them. Launch at login is
  // attached and never switched by the program.
  builder.service(shell::ServiceKind::opener)
      .service(shell::ServiceKind::notifications)
      .service(shell::ServiceKind::updater)
      .service(shell::ServiceKind::launch_at_login);
  const auto accelerator = shell::parse_accelerator(parts.hotkey);
  if (!accelerator) return stop(errors, kStopHotkey);
  builder.hotkey(*accelerator, hotkey_action);

  builder.manage(std::make_shared<OfflineQueue>());
  builder.manage(std::make_shared<Shield>());
  builder.manage(std::make_shared<SignIn>());
  builder.commands(host_commands());
  builder.on_menu_event(
      [](shell::Application& app, std::string_view id) { tray::dispatch(app, id); });

  // The setup hook's stops are told apart from its errors by their fixed text.
  auto setup_stop = std::make_shared<std::optional<std::string>>();
  builder.setup([setup_stop](shell::Application& app) { return setup_hook(app, *setup_stop); });
  builder.assets(std::move(assets));

  auto runtime = builder.build(std::move(parts.config));
  if (!runtime) return stop(errors, kStopBuild);

  const auto exit_code = (*runtime)->run();
  // No sign-in listener or update check outlives the loop: each one is stopped and joined here.
  stop_sign_in_listeners((*runtime)->app());
  tray::stop_update_checks((*runtime)->app());
  if (!exit_code) {
    if (*setup_stop) return stop(errors, **setup_stop);
    return stop(errors, kSetupFailedPrefix + exit_code.error().message);
  }
  return *exit_code;
}

int run(shell::Backend& backend, shell::AssetResolver assets) {
  return run(backend, std::move(assets), StartupParts{}, std::cerr);
}

}  // namespace quellora::app
