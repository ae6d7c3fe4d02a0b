/*
 * Wraps a HostApplication made from the definition as a Runtime. The application is built before
 * the Runtime is handed out, so a caller can only run one whose build succeeded; a failed build
 * returns its error and destroys both objects.
 */
#include "platform/win32/win32_backend.hpp"

#include "platform/win32/host_application.hpp"

namespace quellora::platform::win32 {
namespace {

class Win32Runtime final : public Runtime {
 public:
  explicit Win32Runtime(std::unique_ptr<HostApplication> app) : app_(std::move(app)) {}
  Application& app() override { return *app_; }
  Result<void> build() { return app_->build(); }
  Result<int> run() override { return app_->run(); }

 private:
  std::unique_ptr<HostApplication> app_;
};

}  // namespace

Result<std::unique_ptr<Runtime>> Win32Backend::build(AppDefinition definition) {
  auto runtime =
      std::make_unique<Win32Runtime>(std::make_unique<HostApplication>(std::move(definition)));
  TRY(runtime->build());
  return std::unique_ptr<Runtime>(std::move(runtime));
}

}  // namespace quellora::platform::win32
