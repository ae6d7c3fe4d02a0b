#include "platform/fake/fake_updater.hpp"

#include <condition_variable>
#include <mutex>

namespace quellora::platform::fake {

namespace {

void wait_for(const std::stop_token& stop) {
  std::mutex mutex;
  std::condition_variable_any never;
  std::unique_lock lock(mutex);
  never.wait(lock, stop, [] { return false; });
}

}  // namespace

Result<std::optional<FoundUpdate>> FakeUpdater::check() {
  log_->add("updater.check");
  if (script_.during_check) script_.during_check();
  if (script_.stalls) {
    wait_for(stop_);
    log_->add("updater.check stopped");
    return fail("stopped");
  }
  return script_.check_answer;
}

Result<void> FakeUpdater::download_and_install(const FoundUpdate& update) {
  log_->add("updater.install " + update.version);
  if (script_.during_install) script_.during_install();
  if (script_.install_outlasts_stop) {
    wait_for(stop_);
    log_->add("updater.install stopped");
  }
  return script_.install_result;
}

Result<UpdaterPtr> UpdaterFactory::create(std::stop_token stop) {
  UpdaterScript script;
  {
    std::lock_guard lock(mutex_);
    script = script_;
  }
  if (script.setup_failure) {
    log_->add("updater.setup (failed)");
    return std::unexpected(*script.setup_failure);
  }
  log_->add("updater.setup");
  return std::make_unique<FakeUpdater>(std::move(script), log_, std::move(stop));
}

}  // namespace quellora::platform::fake
