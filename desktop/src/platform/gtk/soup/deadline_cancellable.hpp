#pragma once
// A GCancellable for one whole request: it is cancelled when the worker's thread is asked to
// stop or when the request's deadline passes, whichever comes first. The HTTP layer's own
// timeout covers each read only; this one ends a request that trickles on for ever. The
// deadline can be moved once more is known (a download's length, from its answer's head).

#include <gio/gio.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <thread>

#include "platform/gtk/gobject_ref.hpp"

namespace quellora::platform::gtk {

class DeadlineCancellable {
 public:
  using Clock = std::chrono::steady_clock;

  DeadlineCancellable(std::stop_token stop, Clock::duration limit)
      : cancellable_(GRef<GCancellable>::adopt(g_cancellable_new())),
        on_stop_(std::move(stop), Cancel{cancellable_.get()}),
        start_(Clock::now()),
        deadline_(start_ + limit),
        timer_([this](std::stop_token quit) { wait(std::move(quit)); }) {}
  DeadlineCancellable(const DeadlineCancellable&) = delete;
  DeadlineCancellable& operator=(const DeadlineCancellable&) = delete;

  GCancellable* get() const { return cancellable_.get(); }
  // The request may now take `limit` from its start in all.
  void set_limit(Clock::duration limit) {
    {
      std::lock_guard lock(mutex_);
      deadline_ = start_ + limit;
      ++changes_;
    }
    changed_.notify_all();
  }
  bool expired() const { return expired_; }

 private:
  // Runs on the thread that requests the stop; g_cancellable_cancel is safe from any thread.
  struct Cancel {
    GCancellable* cancellable;
    void operator()() const { g_cancellable_cancel(cancellable); }
  };

  void wait(std::stop_token quit) {
    std::unique_lock lock(mutex_);
    while (!quit.stop_requested()) {
      if (Clock::now() >= deadline_) {
        expired_ = true;
        g_cancellable_cancel(cancellable_.get());
        return;
      }
      const auto seen = changes_;
      changed_.wait_until(lock, quit, deadline_, [&] { return changes_ != seen; });
    }
  }

  GRef<GCancellable> cancellable_;  // declared first: outlives everything that names it
  std::stop_callback<Cancel> on_stop_;
  std::mutex mutex_;  // guards the deadline and its changes
  std::condition_variable_any changed_;
  const Clock::time_point start_;
  Clock::time_point deadline_;
  unsigned changes_ = 0;
  std::atomic<bool> expired_ = false;
  std::jthread timer_;  // declared last: stopped and joined first
};

}  // namespace quellora::platform::gtk
