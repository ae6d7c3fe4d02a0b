#pragma once
// A scripted updater for unit tests: records "updater.setup", "updater.check" and
// "updater.install <version>", answers as the script says, and runs the script's hooks
// inside the calls (to raise the shield mid-check, or to hold a check while another runs).
// A stalling script's check hangs like a dead download until its stop is requested.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>

#include "platform/fake/recorder.hpp"
#include "platform/updater.hpp"

namespace quellora::platform::fake {

struct UpdaterScript {
  std::optional<Error> setup_failure;
  Result<std::optional<FoundUpdate>> check_answer = std::optional<FoundUpdate>();
  Result<void> install_result;
  std::function<void()> during_check;
  std::function<void()> during_install;
  // The check waits until the updater is stopped, then fails ("updater.check stopped").
  bool stalls = false;
  // The install waits until the updater is stopped ("updater.install stopped"), then ends as
  // install_result says (a rename already under way completes).
  bool install_outlasts_stop = false;
};

class FakeUpdater : public Updater {
 public:
  FakeUpdater(UpdaterScript script, std::shared_ptr<CallLog> log, std::stop_token stop)
      : script_(std::move(script)), log_(std::move(log)), stop_(std::move(stop)) {}
  Result<std::optional<FoundUpdate>> check() override;
  Result<void> download_and_install(const FoundUpdate& update) override;

 private:
  UpdaterScript script_;
  std::shared_ptr<CallLog> log_;
  std::stop_token stop_;
};

// What FakeApplication::create_updater hands out; safe to use from any thread.
class UpdaterFactory {
 public:
  explicit UpdaterFactory(std::shared_ptr<CallLog> log) : log_(std::move(log)) {}
  void script(UpdaterScript script) {
    std::lock_guard lock(mutex_);
    script_ = std::move(script);
  }
  Result<UpdaterPtr> create(std::stop_token stop);

 private:
  std::shared_ptr<CallLog> log_;
  std::mutex mutex_;
  UpdaterScript script_ = unscripted();
  static UpdaterScript unscripted() {
    UpdaterScript script;
    script.setup_failure = Error{"no updater scripted"};
    return script;
  }
};

}  // namespace quellora::platform::fake
