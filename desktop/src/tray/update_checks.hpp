#pragma once
// The threads of the update checks under way, owned so that quitting is clean: each click adds
// one, and once the event loop has ended stop_all asks every check to stop (its updater
// cancels the request it waits on) and joins it. A check hands its notices and its restart
// over through deliver(), which refuses once stopping has begun, so nothing reaches the
// application after quit.

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <stop_token>
#include <thread>

namespace quellora::tray {

class UpdateChecks {
 public:
  UpdateChecks() = default;
  // Stops and joins what is still running.
  ~UpdateChecks();
  UpdateChecks(const UpdateChecks&) = delete;
  UpdateChecks& operator=(const UpdateChecks&) = delete;

  // Runs `check` on a thread of its own (threads that have ended are joined first). Once
  // stopped, starts nothing.
  void start(std::function<void(std::stop_token)> check);
  // Runs `delivery` unless `stop` was requested; true if it ran. stop_all waits for a delivery
  // under way, so none runs after it has begun.
  bool deliver(const std::stop_token& stop, const std::function<void()>& delivery);
  // Asks every check to stop and joins it.
  void stop_all();

 private:
  struct Check {
    std::shared_ptr<std::atomic<bool>> ended;
    std::jthread thread;
  };

  std::shared_mutex delivering_;  // shared by deliveries, exclusive while stopping begins
  std::mutex mutex_;              // guards what follows
  bool stopped_ = false;
  std::list<Check> checks_;
};

}  // namespace quellora::tray
