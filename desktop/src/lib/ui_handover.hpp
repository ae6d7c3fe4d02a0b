#pragma once
// Hands a task from a worker thread to the UI thread and waits until the UI thread has run it,
// for a worker whose next step must not happen unless the task did: the sign-in listener tells
// the browser all went well only once the main window has been sent on.

#include <functional>
#include <stop_token>

#include "platform/application.hpp"

namespace quellora::app {

// Posts `task` and waits until it has run on the UI thread: true then. False when `stop` is
// requested before the UI thread has started it (the event loop has ended, say): the task then
// never runs, however late the UI thread reaches it. On the UI thread itself, runs it at once.
bool run_on_ui_thread(platform::Application& app, std::function<void()> task,
                      const std::stop_token& stop);

}  // namespace quellora::app
