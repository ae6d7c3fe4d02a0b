#pragma once
// A private GLib main context, the thread's default for the holder's lifetime: blocking work
// on a worker thread (HTTP, D-Bus waits) dispatches its sources here, never on the UI thread.

#include <glib.h>

namespace quellora::platform::gtk {

class ThreadContext {
 public:
  ThreadContext() : context_(g_main_context_new()) { g_main_context_push_thread_default(context_); }
  ~ThreadContext() {
    g_main_context_pop_thread_default(context_);
    g_main_context_unref(context_);
  }
  ThreadContext(const ThreadContext&) = delete;
  ThreadContext& operator=(const ThreadContext&) = delete;
  GMainContext* get() const { return context_; }

 private:
  GMainContext* context_;
};

}  // namespace quellora::platform::gtk
