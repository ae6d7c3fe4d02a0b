#include "platform/fake/fake_backend.hpp"

#include "platform/app_rules.hpp"

namespace quellora::platform::fake {

namespace {

class FakeRuntime : public Runtime {
 public:
  FakeRuntime(std::shared_ptr<FakeApplication> app,
              std::function<void(FakeApplication&)> while_running, std::shared_ptr<CallLog> log)
      : app_(std::move(app)), while_running_(std::move(while_running)), log_(std::move(log)) {}

  Application& app() override { return *app_; }

  Result<int> run() override {
    log_->add("runtime.run");
    app_->become_ui_thread();
    TRY(run_setup(app_->definition().setup, *app_));
    if (while_running_) while_running_(*app_);
    app_->run_posted();
    return app_->exit_code().value_or(0);
  }

 private:
  std::shared_ptr<FakeApplication> app_;
  std::function<void(FakeApplication&)> while_running_;
  std::shared_ptr<CallLog> log_;
};

}  // namespace

Result<std::unique_ptr<Runtime>> FakeBackend::build(AppDefinition definition) {
  if (auto error = faults_.check("build")) {
    log_->add("backend.build (failed)");
    return std::unexpected(*error);
  }
  log_->add("backend.build");
  app_ = std::make_shared<FakeApplication>(std::move(definition), log_, data_dir);
  app_->assemble();
  if (after_build) after_build(*app_);
  return std::make_unique<FakeRuntime>(app_, while_running, log_);
}

}  // namespace quellora::platform::fake
