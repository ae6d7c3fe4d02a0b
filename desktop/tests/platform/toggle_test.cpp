// `quellora --toggle` as every backend carries it: its meaning in the running program, which
// process is this program, and the caller's exit status.
#include "platform/toggle.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/fake/fake_application.hpp"
#include "platform/held_key.hpp"

namespace quellora::testing {
namespace {

TEST(Toggle, PressesAndReleasesEveryHotkeyInOrder) {
  platform::fake::FakeApplication app{platform::AppDefinition{},
                                      std::make_shared<platform::fake::CallLog>(), std::nullopt};
  std::vector<std::string> heard;
  const auto record = [&](std::string name) {
    return [&heard, name](platform::Application&, platform::KeyState state) {
      heard.push_back(name + (state == platform::KeyState::pressed ? " down" : " up"));
    };
  };
  std::vector<platform::HotkeyBinding> hotkeys = {
      {{}, record("a")}, {{}, nullptr}, {{}, record("b")}};
  platform::toggle_hotkeys(hotkeys, app);
  EXPECT_EQ(heard, (std::vector<std::string>{"a down", "a up", "b down", "b up"}));
}

TEST(Toggle, WhichProcessRunsThisProgram) {
  struct Case {
    bool same_file;
    const char* own;
    const char* theirs;
    bool expected;
  };
  const Case cases[] = {
      {true, "/usr/bin/quellora", "/tmp/other", true},                // the same file, renamed
      {false, "/usr/bin/quellora", "/usr/bin/quellora", true},        // replaced by an update
      {false, "/usr/bin/quellora", "/home/me/build/quellora", true},  // a build of it
      {false, "/usr/bin/quellora", "/usr/bin/python3", false},        // another program
      {false, "/usr/bin/quellora", "/usr/bin/quellora-helper", false},
      {false, "/usr/bin/quellora", "", false},  // nothing known
  };
  for (const auto& c : cases)
    EXPECT_EQ(platform::runs_this_program(c.same_file, c.own, c.theirs), c.expected) << c.theirs;
}

TEST(Toggle, TheCallersExitStatus) {
  std::ostringstream errors;
  EXPECT_EQ(platform::toggle_exit_status(platform::ToggleSent::delivered, errors), 0);
  EXPECT_EQ(platform::toggle_exit_status(platform::ToggleSent::no_program, errors), std::nullopt);
  EXPECT_EQ(errors.str(), "");
  EXPECT_EQ(platform::toggle_exit_status(base::fail("it hangs"), errors), 1);
  EXPECT_EQ(errors.str(), "quellora --toggle: it hangs\n");
}

TEST(HeldKey, AHeldKeyIsOnePressAndALoneReleaseIsNothing) {
  using platform::KeyState;
  platform::HeldKey key;
  EXPECT_FALSE(key.changes(KeyState::released));  // its press went elsewhere
  EXPECT_TRUE(key.changes(KeyState::pressed));
  EXPECT_FALSE(key.changes(KeyState::pressed));  // repeated while held
  EXPECT_FALSE(key.changes(KeyState::pressed));
  EXPECT_TRUE(key.down());
  EXPECT_TRUE(key.changes(KeyState::released));
  EXPECT_FALSE(key.changes(KeyState::released));
  EXPECT_TRUE(key.changes(KeyState::pressed));  // the next press is news again
}

}  // namespace
}  // namespace quellora::testing
