#pragma once
// What every backend's application handle does the same way, whatever its toolkit: where and
// how often a window may be made, how an exit asked for on another thread reaches the loop, and
// how the setup hook runs and what escapes it becomes.

#include <functional>
#include <string_view>

#include "base/error.hpp"
#include "platform/application.hpp"
#include "platform/builder.hpp"

namespace quellora::platform {

// Windows are made on the UI thread, and a label names one window: `taken` says whether a
// window of that label exists already.
Result<void> may_create_window(const Application& app, std::string_view label, bool taken);

// An exit asked for on any thread: `end_loop` runs on the UI thread, at once when the caller is
// on it, else from a posted task (the loop ends as soon as it gets there).
void request_exit(Application& app, int code, std::function<void(int)> end_loop);

// Runs the setup hook (none: nothing to do). Its error is the run's; an exception that escapes
// it is a failed setup too, never a loop left idle without its window.
Result<void> run_setup(const SetupHook& setup, Application& app);

}  // namespace quellora::platform
