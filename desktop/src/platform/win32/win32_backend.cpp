#include "platform/win32/win32_backend.hpp"

#include <windows.h>

#include <cstdio>

#include "platform/win32/host_application.hpp"
#include "platform/win32/stop_message.hpp"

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

void show_startup_stop(std::string_view product_name, std::string_view text) {
  show_stop_message(product_name, text);
}

void attach_parent_console() {
  const HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
  if (output && output != INVALID_HANDLE_VALUE) return;  // already redirected
  if (!::AttachConsole(ATTACH_PARENT_PROCESS)) return;
  (void)std::freopen("CONOUT$", "w", stdout);
  (void)std::freopen("CONOUT$", "w", stderr);
}

std::optional<int> toggle_running_program() {
  const HWND running = ::FindWindowExW(HWND_MESSAGE, nullptr, kApplicationWindowClass, nullptr);
  if (!running) return std::nullopt;
  if (!::PostMessageW(running, kToggleMessage, 0, 0)) return std::nullopt;
  return 0;
}

}  // namespace quellora::platform::win32
