#include "platform/gtk/engine_failure.hpp"

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/gtk/host_application.hpp"

namespace quellora::platform::gtk {
namespace {

// When the last restart happened, on the monotonic clock (one clock for the whole system, so
// the restarted program can compare), handed on in the environment.
constexpr const char* kRestartMark = "QUELLORA_ENGINE_RESTARTED_AT";
constexpr gint64 kCalmPeriod = 30 * G_USEC_PER_SEC;
gint64 last_restart = -1;

void on_engine_fatal(const gchar*, GLogLevelFlags level, const gchar* message, gpointer data) {
  // The engine's own words stay in the log, as GLib would have written them.
  g_printerr("** (%s:%d): ERROR **: %s\n", g_get_prgname(), static_cast<int>(getpid()), message);
  if ((level & G_LOG_LEVEL_ERROR) == 0) return;
  const gint64 now = g_get_monotonic_time();
  if (last_restart >= 0 && now - last_restart < kCalmPeriod) return;  // GLib stops the process
  g_printerr("Quellora starts again.\n");
  // Not thread-safe, but this process is replaced at once.
  setenv(kRestartMark, std::to_string(now).c_str(), 1);
  static_cast<HostApplication*>(data)->restart();
}

}  // namespace

void take_engine_restart_mark() {
  if (const char* mark = std::getenv(kRestartMark)) {
    last_restart = std::strtoll(mark, nullptr, 10);
    unsetenv(kRestartMark);  // not for the page processes or the browser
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
