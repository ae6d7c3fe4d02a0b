#include "platform/gtk/gtk_backend.hpp"

#include <gtk/gtk.h>

#include <algorithm>

#include "platform/gtk/engine_failure.hpp"
#include "platform/gtk/host_application.hpp"

namespace quellora::platform::gtk {
namespace {

class GtkRuntime final : public Runtime {
 public:
  explicit GtkRuntime(std::unique_ptr<HostApplication> app)
      : app_(std::move(app)), restart_(*app_) {}
  Application& app() override { return *app_; }
  Result<void> build() { return app_->build(); }
  Result<int> run() override { return app_->run(); }

 private:
  std::unique_ptr<HostApplication> app_;
  EngineFailureRestart restart_;
};

}  // namespace

Result<std::unique_ptr<Runtime>> GtkBackend::build(AppDefinition definition) {
  // GTK follows the session: Wayland when WAYLAND_DISPLAY names a compositor, X11 otherwise.
  // The app id names the window's class (X11) and app id (Wayland), so the desktop matches
  // the window with the menu entry of the same name.
  take_engine_restart_mark();
  const std::string& app_id = definition.config.identity.identifier;
  if (!app_id.empty()) g_set_prgname(app_id.c_str());
  if (!gtk_init_check(nullptr, nullptr)) return fail("cannot open the display");
  if (!app_id.empty()) gdk_set_program_class(app_id.c_str());
  // The toolkit's settings belong to the whole process: set once here, never by a window.
  if (std::ranges::any_of(definition.config.windows,
                          [](const WindowConfig& window) { return window.theme == Theme::dark; }))
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", TRUE, nullptr);
  auto runtime =
      std::make_unique<GtkRuntime>(std::make_unique<HostApplication>(std::move(definition)));
  TRY(runtime->build());
  return std::unique_ptr<Runtime>(std::move(runtime));
}

}  // namespace quellora::platform::gtk
