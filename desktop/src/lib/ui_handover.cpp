#include "lib/ui_handover.hpp"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <utility>

namespace quellora::app {

namespace {

// Where the task is; changed under the mutex by whichever side moves first.
struct Handover {
  enum class Stage { posted, running, done, cancelled };
  std::mutex mutex;
  std::condition_variable_any changed;
  Stage stage = Stage::posted;

  // False when the worker gave up first.
  bool begin() {
    std::lock_guard lock(mutex);
    if (stage == Stage::cancelled) return false;
    stage = Stage::running;
    return true;
  }
  void end() {
    {
      std::lock_guard lock(mutex);
      stage = Stage::done;
    }
    changed.notify_all();
  }
};

}  // namespace

bool run_on_ui_thread(platform::Application& app, std::function<void()> task,
                      const std::stop_token& stop) {
  if (app.on_ui_thread()) {
    task();
    return true;
  }
  auto handover = std::make_shared<Handover>();
  app.post([handover, task = std::move(task)] {
    if (!handover->begin()) return;
    // Ends the handover even when the task throws, so that the worker never waits forever.
    struct End {
      Handover& handover;
      ~End() { handover.end(); }
    } end{*handover};
    task();
  });

  std::unique_lock lock(handover->mutex);
  using Stage = Handover::Stage;
  if (handover->changed.wait(lock, stop, [&] { return handover->stage == Stage::done; }))
    return true;
  if (handover->stage == Stage::posted) {
    handover->stage = Stage::cancelled;
    return false;
  }
  // Already running on the UI thread: it ends on its own, and soon.
  handover->changed.wait(lock, [&] { return handover->stage == Stage::done; });
  return true;
}

}  // namespace quellora::app
