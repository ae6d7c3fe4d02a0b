#include "platform/assembly.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/fake/fake_application.hpp"

namespace quellora::testing {
namespace {

using platform::fake::CallLog;

// A backend's side of the assembly that writes each step into the shared log.
class RecordingSteps : public platform::AssemblySteps {
 public:
  explicit RecordingSteps(std::shared_ptr<CallLog> log) : log_(log), hotkeys_(log) {}

  void attach(platform::ServiceKind kind) override {
    static constexpr const char* kNames[] = {"opener", "notifications", "updater",
                                             "launch_at_login", "hotkeys"};
    log_->add(std::string("attach ") + kNames[static_cast<int>(kind)]);
    if (kind == platform::ServiceKind::hotkeys) hotkeys_attached_ = true;
  }
  platform::Hotkeys* attached_hotkeys() override { return hotkeys_attached_ ? &hotkeys_ : nullptr; }
  base::Result<void> prepare() override {
    log_->add("prepare");
    if (prepare_fails) return base::fail("no engine");
    return {};
  }
  void create_tray(const platform::TrayConfig& config) override { log_->add("tray " + config.id); }

  platform::fake::FakeHotkeys& hotkeys() { return hotkeys_; }
  bool prepare_fails = false;

 private:
  std::shared_ptr<CallLog> log_;
  platform::fake::FakeHotkeys hotkeys_;
  bool hotkeys_attached_ = false;
};

platform::AppDefinition definition(std::shared_ptr<CallLog> log, bool with_hotkey) {
  platform::AppDefinition d;
  d.services = {platform::ServiceKind::opener, platform::ServiceKind::notifications};
  if (with_hotkey) {
    d.services.push_back(platform::ServiceKind::hotkeys);
    d.hotkeys.push_back({*platform::parse_accelerator("Control+Shift+S"),
                         [log](platform::Application&, platform::KeyState state) {
                           log->add(state == platform::KeyState::pressed ? "pressed" : "released");
                         }});
  }
  for (const char* id : {"main", "second"}) {
    platform::TrayConfig tray;
    tray.id = id;
    d.config.trays.push_back(tray);
  }
  return d;
}

class Assembly : public ::testing::Test {
 protected:
  platform::fake::FakeApplication app_{platform::AppDefinition{}, std::make_shared<CallLog>(),
                                       std::nullopt};
  std::shared_ptr<CallLog> log_ = std::make_shared<CallLog>();
  RecordingSteps steps_{log_};
};

TEST_F(Assembly, ServicesThenHotkeysThenPreparationThenTrays) {
  ASSERT_TRUE(platform::assemble(definition(log_, true), app_, steps_));
  EXPECT_EQ(log_->calls(),
            (std::vector<std::string>{"attach opener", "attach notifications", "attach hotkeys",
                                      "hotkeys.register Control+Shift+S", "prepare", "tray main",
                                      "tray second"}));

  // The registered hotkey reaches its handler.
  log_->clear();
  EXPECT_TRUE(steps_.hotkeys().press_all(platform::KeyState::pressed));
  EXPECT_EQ(log_->calls(), std::vector<std::string>{"pressed"});
}

TEST_F(Assembly, ARefusedHotkeyOrNoHotkeyServiceStillAssembles) {
  steps_.hotkeys().fail("register");
  ASSERT_TRUE(platform::assemble(definition(log_, true), app_, steps_));
  EXPECT_TRUE(steps_.hotkeys().registered().empty());
  EXPECT_EQ(log_->calls().back(), "tray second");

  // Bindings without an attached hotkey service are not registered anywhere.
  RecordingSteps without{log_};
  log_->clear();
  auto d = definition(log_, true);
  d.services.pop_back();
  ASSERT_TRUE(platform::assemble(d, app_, without));
  EXPECT_EQ(log_->calls(), (std::vector<std::string>{"attach opener", "attach notifications",
                                                     "prepare", "tray main", "tray second"}));
}

TEST_F(Assembly, AFailedPreparationCreatesNoTray) {
  steps_.prepare_fails = true;
  const auto built = platform::assemble(definition(log_, false), app_, steps_);
  ASSERT_FALSE(built);
  EXPECT_EQ(built.error().message, "no engine");
  EXPECT_EQ(log_->calls(),
            (std::vector<std::string>{"attach opener", "attach notifications", "prepare"}));
}

}  // namespace
}  // namespace quellora::testing
