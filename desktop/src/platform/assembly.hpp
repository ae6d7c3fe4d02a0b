#pragma once
// The one order in which a backend turns an application definition into an application:
// the platform services in definition order, the hotkeys paired with their handlers, the
// backend's own preparation, then the configured tray icons. Both
// backends assemble through `assemble`, so the unit tests' fake is built as the program is.

#include "base/error.hpp"
#include "platform/application.hpp"
#include "platform/builder.hpp"

namespace quellora::platform {

// What each backend does at the steps of the assembly.
class AssemblySteps {
 public:
  virtual ~AssemblySteps() = default;
  // Attaches one platform service; called for every entry of the definition, in its order
  // (a kind may come more than once).
  virtual void attach(ServiceKind kind) = 0;
  // The attached hotkey service, or null: without one no hotkey is registered.
  virtual Hotkeys* attached_hotkeys() = 0;
  // The backend's own set-up that windows and trays rely on; runs once the hotkeys are
  // registered.
  virtual Result<void> prepare() = 0;
  virtual void create_tray(const TrayConfig& config) = 0;
};

// Assembles `app` from `definition` through `steps`; a failed preparation ends it.
Result<void> assemble(const AppDefinition& definition, Application& app, AssemblySteps& steps);

}  // namespace quellora::platform
