#pragma once
// A scripted updater for unit tests: records "updater.setup", "updater.check" and
// "updater.install <version>", answers as the script says, and runs the script's hooks
// inside the calls (to raise the shield mid-check, or to hold a check while another runs).

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "recorder.hpp"
#include "shell/updater.hpp"

namespace quellora::shell::fake {

struct UpdaterScript {
  std::optional<Error> setup_failure;
  Result<std::optional<FoundUpdate>> check_answer = std::optional<FoundUpdate>();
  Result<void> install_result;
  std::function<void()> during_check;
  std::function<void()> during_install;
};

class FakeUpdater : public Updater {
 public:
  FakeUpdater(UpdaterScript script, std::shared_ptr<CallLog> log)
      : script_(std::move(script)), log_(std::move(log)) {}
  Result<std::optional<FoundUpdate>> check() override;
  Result<void> download_and_install(const FoundUpdate& update) override;

 private:
  UpdaterScript script_;
  std::shared_ptr<CallLog> log_;
};

// What FakeApplication::create_updater hands out; safe to use from any thread.
class UpdaterFactory {
 public:
  explicit UpdaterFactory(std::shared_ptr<CallLog> log) : log_(std::move(log)) {}
  void script(UpdaterScript script) {
    std::lock_guard lock(mutex_);
    script_ = std::move(script);
  }
  Result<UpdaterPtr> create();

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

}  // namespace quellora::shell::fake
