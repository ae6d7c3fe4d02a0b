#include "tray/update_checks.hpp"

namespace quellora::tray {

UpdateChecks::~UpdateChecks() { stop_all(); }

void UpdateChecks::start(std::function<void(std::stop_token)> check) {
  std::lock_guard lock(mutex_);
  if (stopped_) return;
  checks_.remove_if([](const Check& c) { return c.ended->load(); });
  auto ended = std::make_shared<std::atomic<bool>>(false);
  checks_.push_back({ended, std::jthread([ended, body = std::move(check)](std::stop_token stop) {
                       // Nothing may escape a thread; a failure that does ends this check
                       // without a word.
                       try {
                         body(std::move(stop));
                       } catch (...) {
                       }
                       ended->store(true);
                     })});
}

bool UpdateChecks::deliver(const std::stop_token& stop, const std::function<void()>& delivery) {
  std::shared_lock lock(delivering_);
  if (stop.stop_requested()) return false;
  delivery();
  return true;
}

void UpdateChecks::stop_all() {
  std::list<Check> stopping;
  {
    // Every stop is requested while no delivery runs: a check that delivers afterwards sees it.
    std::unique_lock no_delivery(delivering_);
    std::lock_guard lock(mutex_);
    stopped_ = true;
    stopping.swap(checks_);
    for (Check& c : stopping) c.thread.request_stop();
  }
  stopping.clear();  // joins
}

}  // namespace quellora::tray
