#include "lib/app_definition.hpp"

#include <utility>

#include "lib/command_table.hpp"
#include "lib/hotkey_action.hpp"
#include "lib/setup_hook.hpp"
#include "tray/tray_menu.hpp"

namespace quellora::app {

base::Result<platform::AppDefinition> app_definition(Host& host, DefinitionParts parts) {
  const auto accelerator = platform::parse_accelerator(parts.hotkey);
  if (!accelerator) return base::fail(kStopHotkey);

  using enum platform::ServiceKind;
  platform::AppDefinition definition;
  definition.config = std::move(parts.config);
  // The platform services, in the order the shell initialises them. Launch at login is
  // attached and never switched by the program.
  definition.services = {opener, notifications, updater, launch_at_login, hotkeys};
  definition.hotkeys = {{*accelerator, hotkey_action}};
  definition.commands = host_commands(host);
  definition.on_menu_event = [&host](platform::Application& app, std::string_view id) {
    tray::dispatch(app, host, host.update_checks, id);
  };
  definition.setup = [&host](platform::Application& app) { return setup_hook(app, host); };
  definition.assets = std::move(parts.assets);
  return definition;
}

}  // namespace quellora::app
