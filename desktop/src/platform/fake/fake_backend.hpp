#pragma once
// The fake backend: builds FakeApplications. Its runtime runs the setup hook, gives the test
// its turn (`while_running`), runs posted tasks and returns the requested exit code (0 when
// none was requested).

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "platform/builder.hpp"
#include "platform/fake/fake_application.hpp"

namespace quellora::platform::fake {

class FakeBackend : public Backend {
 public:
  Result<std::unique_ptr<Runtime>> build(AppDefinition definition) override;

  // "build" makes the next builds fail.
  void fail(std::string operation, std::string message = "") {
    faults_.fail(std::move(operation), std::move(message));
  }

  // Given to every application this backend builds.
  std::optional<std::filesystem::path> data_dir;
  // Runs when an application is built, before its event loop: the place to inject failures.
  std::function<void(FakeApplication&)> after_build;
  // Runs inside the event loop, after the setup hook succeeded.
  std::function<void(FakeApplication&)> while_running;

  // The application built last (it outlives its runtime), or null.
  std::shared_ptr<FakeApplication> app() const { return app_; }
  std::vector<std::string> calls() const { return log_->calls(); }

 private:
  Faults faults_;
  std::shared_ptr<CallLog> log_ = std::make_shared<CallLog>();
  std::shared_ptr<FakeApplication> app_;
};

}  // namespace quellora::platform::fake
