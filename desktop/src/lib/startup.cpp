#include "lib/startup.hpp"

#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "lib/command_table.hpp"
#include "lib/hotkey_action.hpp"
#include "lib/offline_queue.hpp"
#include "lib/setup_hook.hpp"
#include "lib/shield.hpp"
#include "lib/sign_in.hpp"
#include "tray/tray_menu.hpp"
#include "tray/update_flow.hpp"

namespace quellora::app {

namespace {
int stop(std::ostream& errors, std::string_view text) {
  errors << text << '\n' << std::flush;
  return 1;
}
}  // namespace

int run(platform::Backend& backend, platform::AssetResolver assets, StartupParts parts,
        std::ostream& errors) {
  platform::Builder builder(backend);

  // The platform services, in the order the shell initialises them. Launch at login is
  // attached and never switched by the program.
  builder.service(platform::ServiceKind::opener)
      .service(platform::ServiceKind::notifications)
      .service(platform::ServiceKind::updater)
      .service(platform::ServiceKind::launch_at_login);
  const auto accelerator = platform::parse_accelerator(parts.hotkey);
  if (!accelerator) return stop(errors, kStopHotkey);
  builder.hotkey(*accelerator, hotkey_action);

  builder.manage(std::make_shared<OfflineQueue>());
  builder.manage(std::make_shared<Shield>());
  builder.manage(std::make_shared<SignIn>());
  builder.commands(host_commands());
  builder.on_menu_event(
      [](platform::Application& app, std::string_view id) { tray::dispatch(app, id); });

  // The setup hook's stops are told apart from its errors by their fixed text.
  auto setup_stop = std::make_shared<std::optional<std::string>>();
  builder.setup([setup_stop](platform::Application& app) { return setup_hook(app, *setup_stop); });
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

int run(platform::Backend& backend, platform::AssetResolver assets) {
  return run(backend, std::move(assets), StartupParts{}, std::cerr);
}

}  // namespace quellora::app
