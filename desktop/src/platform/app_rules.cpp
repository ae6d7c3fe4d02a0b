#include "platform/app_rules.hpp"

#include <exception>
#include <string>
#include <utility>

namespace quellora::platform {

Result<void> may_create_window(const Application& app, std::string_view label, bool taken) {
  if (!app.on_ui_thread()) return fail("windows are created on the UI thread");
  if (taken) return fail("a window labelled " + std::string(label) + " already exists");
  return {};
}

void request_exit(Application& app, int code, std::function<void(int)> end_loop) {
  if (app.on_ui_thread()) {
    end_loop(code);
    return;
  }
  app.post([code, end_loop = std::move(end_loop)] { end_loop(code); });
}

Result<void> run_setup(const SetupHook& setup, Application& app) {
  if (!setup) return {};
  try {
    return setup(app);
  } catch (const std::exception& e) {
    return fail(e.what());
  } catch (...) {
    return fail("the setup stopped on an unknown error");
  }
}

}  // namespace quellora::platform
