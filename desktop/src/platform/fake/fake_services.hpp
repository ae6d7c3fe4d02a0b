#pragma once
// In-memory platform services: the system opener ("opener.open <url>"), notifications
// ("notify <title> | <body>"), the global hotkey service ("hotkeys.register <accelerator>")
// and launch at login ("launch_at_login.enabled", off unless the test turns it on).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/fake/recorder.hpp"
#include "platform/services.hpp"

namespace quellora::platform::fake {

// "Control+Shift+S": the accelerator as the fakes record it, the key by its accelerator name.
std::string describe(const Accelerator& accelerator);

class FakeOpener : public Opener {
 public:
  explicit FakeOpener(std::shared_ptr<CallLog> log) : log_(std::move(log)) {}
  Result<void> open_url(std::string_view url) override;
  void fail(std::string operation, std::string message = "") {
    faults_.fail(std::move(operation), std::move(message));
  }

 private:
  std::shared_ptr<CallLog> log_;
  Faults faults_;
};

class FakeNotifications : public Notifications {
 public:
  explicit FakeNotifications(std::shared_ptr<CallLog> log) : log_(std::move(log)) {}
  Result<void> show(std::string_view title, std::string_view body) override;
  void fail(std::string operation, std::string message = "") {
    faults_.fail(std::move(operation), std::move(message));
  }

 private:
  std::shared_ptr<CallLog> log_;
  Faults faults_;
};

class FakeHotkeys : public Hotkeys {
 public:
  explicit FakeHotkeys(std::shared_ptr<CallLog> log) : log_(std::move(log)) {}
  Result<void> register_hotkey(const Accelerator& accelerator,
                               std::function<void(KeyState)> handler) override;
  void fail(std::string operation, std::string message = "") {
    faults_.fail(std::move(operation), std::move(message));
  }
  // Every registered handler gets `state`; false when none is registered.
  bool press_all(KeyState state) {
    for (auto& handler : handlers_) handler(state);
    return !handlers_.empty();
  }
  const std::vector<Accelerator>& registered() const { return registered_; }

 private:
  std::shared_ptr<CallLog> log_;
  Faults faults_;
  std::vector<Accelerator> registered_;
  std::vector<std::function<void(KeyState)>> handlers_;
};

class FakeLaunchAtLogin : public LaunchAtLogin {
 public:
  explicit FakeLaunchAtLogin(std::shared_ptr<CallLog> log) : log_(std::move(log)) {}
  Result<bool> enabled() override;
  void set_enabled(bool enabled) { enabled_ = enabled; }
  void fail(std::string operation, std::string message = "") {
    faults_.fail(std::move(operation), std::move(message));
  }

 private:
  std::shared_ptr<CallLog> log_;
  Faults faults_;
  bool enabled_ = false;
};

}  // namespace quellora::platform::fake
