#include "shell/gtk/gtk_backend.hpp"

#include <gtk/gtk.h>

#include "shell/gtk/host_application.hpp"

namespace quellora::shell::gtk {
namespace {

class GtkRuntime final : public Runtime {
 public:
  explicit GtkRuntime(std::unique_ptr<HostApplication> app) : app_(std::move(app)) {}
  Application& app() override { return *app_; }
  Result<int> run() override { return app_->run(); }

 private:
  std::unique_ptr<HostApplication> app_;
};

}  // namespace

Result<std::unique_ptr<Runtime>> GtkBackend::build(AppDefinition definition) {
  // Global hotkeys and the focus query speak X11.
  gdk_set_allowed_backends("x11");
  if (!gtk_init_check(nullptr, nullptr)) return fail("cannot open the display");
  auto app = std::make_unique<HostApplication>(std::move(definition));
  if (auto built = app->build(); !built) return std::unexpected(built.error());
  return std::unique_ptr<Runtime>(std::make_unique<GtkRuntime>(std::move(app)));
}

}  // namespace quellora::shell::gtk
