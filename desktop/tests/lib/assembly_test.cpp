#include "shell/assembly.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "shell/fake/fake_application.hpp"

namespace quellora::testing {
namespace {

using shell::fake::CallLog;

// A backend's side of the assembly that writes each step into the shared log.
class RecordingSteps : public shell::AssemblySteps {
 public:
  explicit RecordingSteps(std::shared_ptr<CallLog> log) : log_(log), hotkeys_(log) {}

  void attach(shell::ServiceKind kind) override {
    static constexpr const char* kNames[] = {"opener", "notifications", "updater",
                                             "launch_at_login", "hotkeys"};
    log_->add(std::string("attach ") + kNames[static_cast<int>(kind)]);
    if (kind == shell::ServiceKind::hotkeys) hotkeys_attached_ = true;
  }
  shell::Hotkeys* attached_hotkeys() override { return hotkeys_attached_ ? &hotkeys_ : nullptr; }
  shell::Result<void> prepare() override {
    log_->add("prepare");
    if (prepare_fails) return shell::fail("no engine");
    return {};
  }
  void create_tray(const shell::TrayConfig& config) override { log_->add("tray " + config.id); }

  shell::fake::FakeHotkeys& hotkeys() { return hotkeys_; }
  bool prepare_fails = false;

 private:
  std::shared_ptr<CallLog> log_;
  shell::fake::FakeHotkeys hotkeys_;
  bool hotkeys_attached_ = false;
};

struct Marker {};

shell::AppDefinition definition(std::shared_ptr<CallLog> log, bool with_hotkey) {
  shell::AppDefinition d;
  d.services = {shell::ServiceKind::opener, shell::ServiceKind::notifications};
  if (with_hotkey) {
    d.services.push_back(shell::ServiceKind::hotkeys);
    d.hotkeys.push_back({*shell::parse_accelerator("Control+Shift+S"),
                         [log](shell::Application&, shell::KeyState state) {
                           log->add(state == shell::KeyState::pressed ? "pressed" : "released");
                         }});
  }
  d.states.push_back([log](shell::StateRegistry& registry) {
    registry.manage(std::make_shared<Marker>());
    log->add("state");
  });
  for (const char* id : {"main", "second"}) {
    shell::TrayConfig tray;
    tray.id = id;
    d.config.trays.push_back(tray);
  }
  return d;
}

class Assembly : public ::testing::Test {
 protected:
  shell::fake::FakeApplication app_{shell::AppDefinition{}, std::make_shared<CallLog>(),
                                    std::nullopt};
  std::shared_ptr<CallLog> log_ = std::make_shared<CallLog>();
  RecordingSteps steps_{log_};
};

TEST_F(Assembly, ServicesThenHotkeysThenStateThenPreparationThenTrays) {
  ASSERT_TRUE(shell::assemble(definition(log_, true), app_, steps_));
  EXPECT_EQ(log_->calls(),
            (std::vector<std::string>{"attach opener", "attach notifications", "attach hotkeys",
                                      "hotkeys.register Control+Shift+s", "state", "prepare",
                                      "tray main", "tray second"}));
  EXPECT_NE(app_.state().get<Marker>(), nullptr);

  // The registered hotkey reaches its handler.
  log_->clear();
  EXPECT_TRUE(steps_.hotkeys().press_all(shell::KeyState::pressed));
  EXPECT_EQ(log_->calls(), std::vector<std::string>{"pressed"});
}

TEST_F(Assembly, ARefusedHotkeyOrNoHotkeyServiceStillAssembles) {
  steps_.hotkeys().fail("register");
  ASSERT_TRUE(shell::assemble(definition(log_, true), app_, steps_));
  EXPECT_TRUE(steps_.hotkeys().registered().empty());
  EXPECT_EQ(log_->calls().back(), "tray second");

  // Bindings without an attached hotkey service are not registered anywhere.
  RecordingSteps without{log_};
  log_->clear();
  auto d = definition(log_, true);
  d.services.pop_back();
  ASSERT_TRUE(shell::assemble(d, app_, without));
  EXPECT_EQ(log_->calls(),
            (std::vector<std::string>{"attach opener", "attach notifications", "state", "prepare",
                                      "tray main", "tray second"}));
}

TEST_F(Assembly, AFailedPreparationCreatesNoTray) {
  steps_.prepare_fails = true;
  const auto built = shell::assemble(definition(log_, false), app_, steps_);
  ASSERT_FALSE(built);
  EXPECT_EQ(built.error().message, "no engine");
  EXPECT_EQ(log_->calls(), (std::vector<std::string>{"attach opener", "attach notifications",
                                                     "state", "prepare"}));
}

}  // namespace
}  // namespace quellora::testing
