#include "fake_updater.hpp"

namespace quellora::shell::fake {

Result<std::optional<FoundUpdate>> FakeUpdater::check() {
  log_->add("updater.check");
  if (script_.during_check) script_.during_check();
  return script_.check_answer;
}

Result<void> FakeUpdater::download_and_install(const FoundUpdate& update) {
  log_->add("updater.install " + update.version);
  if (script_.during_install) script_.during_install();
  return script_.install_result;
}

Result<UpdaterPtr> UpdaterFactory::create() {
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
  return std::make_unique<FakeUpdater>(std::move(script), log_);
}

}  // namespace quellora::shell::fake
