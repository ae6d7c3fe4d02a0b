#pragma once
// The engine ends the whole program on some failures of its own: a page process that dies
// before it has told the engine who it is (killed as it starts, or unable to start at all)
// makes the engine's process launcher log a fatal error, and GLib then stops the process.
// Whether the program starts again instead is `platform::EngineRestarts`'s rule; this file
// only hears the failure and hands the mark on.

#include <glib.h>

namespace quellora::platform::gtk {

class HostApplication;

// Reads and clears the mark a restart leaves in the environment; call before any thread starts.
void take_engine_restart_mark();

// While it lives, a fatal error logged by the engine restarts `app` (see above).
class EngineFailureRestart {
 public:
  explicit EngineFailureRestart(HostApplication& app);
  ~EngineFailureRestart();
  EngineFailureRestart(const EngineFailureRestart&) = delete;
  EngineFailureRestart& operator=(const EngineFailureRestart&) = delete;

 private:
  guint handler_ = 0;
};

}  // namespace quellora::platform::gtk
