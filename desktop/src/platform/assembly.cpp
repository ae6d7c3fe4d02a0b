#include "platform/assembly.hpp"

namespace quellora::platform {

Result<void> assemble(const AppDefinition& definition, Application& app, AssemblySteps& steps) {
  for (ServiceKind kind : definition.services) steps.attach(kind);

  if (Hotkeys* hotkeys = steps.attached_hotkeys()) {
    for (const HotkeyBinding& binding : definition.hotkeys) {
      // A combination another program already holds leaves the hotkey unregistered; the
      // program runs on without it.
      (void)hotkeys->register_hotkey(binding.accelerator,
                                     [&app, handler = binding.handler](KeyState state) {
                                       if (handler) handler(app, state);
                                     });
    }
  }

  TRY(steps.prepare());

  for (const TrayConfig& tray : definition.config.trays) steps.create_tray(tray);
  return {};
}

}  // namespace quellora::platform
