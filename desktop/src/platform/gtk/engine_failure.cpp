#include "platform/gtk/engine_failure.hpp"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/engine_restarts.hpp"
#include "platform/gtk/host_application.hpp"

namespace quellora::platform::gtk {
namespace {

const std::string kRestartMark(kEngineRestartMark);
EngineRestarts restarts(std::nullopt);

const char* self_name(gpointer data) {
  return static_cast<HostApplication*>(data)->identity().product_name.c_str();
}

void on_engine_fatal(const gchar*, GLogLevelFlags level, const gchar* message, gpointer data) {
  // The engine's own words stay in the log, as GLib would have written them.
  g_printerr("** (%s:%d): ERROR **: %s\n", g_get_prgname(), static_cast<int>(getpid()), message);
  if ((level & G_LOG_LEVEL_ERROR) == 0) return;
  // GLib's monotonic clock is the system's, so the restarted program reads the same one.
  if (!restarts.may_restart(EngineRestarts::Time(g_get_monotonic_time())))
    return;  // GLib stops the process
  g_printerr("%s starts again.\n", self_name(data));
  // Not thread-safe, but this process is replaced at once.
  setenv(kRestartMark.c_str(), restarts.mark().c_str(), 1);
  static_cast<HostApplication*>(data)->restart();
}

}  // namespace

void take_engine_restart_mark() {
  if (const char* mark = std::getenv(kRestartMark.c_str())) {
    restarts = EngineRestarts(std::string_view(mark));
    unsetenv(kRestartMark.c_str());  // not for the page processes or the browser
  }
}

// The engine logs in the default domain (it names none); the program itself never logs a
// fatal error there.
EngineFailureRestart::EngineFailureRestart(HostApplication& app)
    : handler_(g_log_set_handler(
          nullptr,
          static_cast<GLogLevelFlags>(G_LOG_LEVEL_ERROR | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION),
          on_engine_fatal, &app)) {}

EngineFailureRestart::~EngineFailureRestart() { g_log_remove_handler(nullptr, handler_); }

}  // namespace quellora::platform::gtk
