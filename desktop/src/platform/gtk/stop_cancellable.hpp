#pragma once
// A GCancellable that a std::stop_token cancels: lets a worker's blocking toolkit calls
// (HTTP reads, D-Bus waits) end at once when the thread is asked to stop.

#include <gio/gio.h>

#include <stop_token>

#include "platform/gtk/gobject_ref.hpp"

namespace quellora::platform::gtk {

class StopCancellable {
 public:
  explicit StopCancellable(std::stop_token stop)
      : cancellable_(GRef<GCancellable>::adopt(g_cancellable_new())),
        on_stop_(std::move(stop), Cancel{cancellable_.get()}) {}
  StopCancellable(const StopCancellable&) = delete;
  StopCancellable& operator=(const StopCancellable&) = delete;
  GCancellable* get() const { return cancellable_.get(); }

 private:
  // Runs on the thread that requests the stop; g_cancellable_cancel is safe from any thread.
  struct Cancel {
    GCancellable* cancellable;
    void operator()() const { g_cancellable_cancel(cancellable); }
  };
  GRef<GCancellable> cancellable_;  // declared first: outlives the callback that names it
  std::stop_callback<Cancel> on_stop_;
};

}  // namespace quellora::platform::gtk
