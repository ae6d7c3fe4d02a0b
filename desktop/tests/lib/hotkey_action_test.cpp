#include <gtest/gtest.h>

#include "lib/hotkey_action.hpp"
#include "support/fake_host.hpp"

namespace quellora::testing {
namespace {

using platform::KeyState;
const std::string kBuiltin = "quellora://localhost/index.html";

TEST(HotkeyFindsChamber, ByPathPrefixOrQueryMention) {
  const std::pair<std::string, bool> cases[] = {
      {site("/sadhna-chamber"), true},
      {site("/sadhna-chamber?start=60"), true},
      {site("/sadhna-chamber-archive"), true},
      {site("/sadhna-chamber/today"), true},
      {kBuiltin + "?go=/sadhna-chamber%3Fstart%3D60", true},
      {site("/portal?from=sadhna-chamber"), true},
      {www("/sadhna-chamber"), true},
      {site("/portal"), false},
      {site("/Sadhna-Chamber"), false},
      {site("/x/sadhna-chamber"), false},
      {site("/portal#sadhna-chamber"), false},
      {kBuiltin, false},
      {"", false},
      {"not a url", false},
  };
  for (const auto& [address, expected] : cases)
    EXPECT_EQ(app::hotkey_finds_chamber(address), expected) << address;
}

struct Row {
  const char* name;
  bool visible;
  bool focused;
  std::string url;
  std::vector<std::string> failing;
  std::vector<std::string> calls;
};

TEST(HotkeyAction, DecisionTable) {
  const std::string chamber = site("/sadhna-chamber");
  const std::string to_chamber = "main.navigate " + site("/sadhna-chamber");
  const std::vector<std::string> come_forward{"main.show", "main.unminimize", "main.set_focus"};
  auto then = [](std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const Row rows[] = {
      {"chamber in front and focused: hide",
       true,
       true,
       chamber,
       {},
       {"main.is_visible", "main.is_focused", "main.url", "main.hide"}},
      {"chamber shown, another app in front: come forward",
       true,
       false,
       chamber,
       {},
       then({"main.is_visible", "main.is_focused", "main.url"}, come_forward)},
      {"chamber hidden: focus is not asked",
       false,
       false,
       chamber,
       {},
       then({"main.is_visible", "main.url"}, come_forward)},
      {"portal hidden: forward and to the chamber",
       false,
       false,
       site("/portal"),
       {},
       then(then({"main.is_visible", "main.url"}, come_forward), {"main.url", to_chamber})},
      {"portal in front: to the chamber",
       true,
       true,
       site("/portal"),
       {},
       then(then({"main.is_visible", "main.is_focused", "main.url"}, come_forward),
            {"main.url", to_chamber})},
      {"unreadable visibility counts as hidden",
       true,
       true,
       chamber,
       {"is_visible"},
       then({"main.is_visible (failed)", "main.url"}, come_forward)},
      {"unreadable focus counts as unfocused",
       true,
       true,
       chamber,
       {"is_focused"},
       then({"main.is_visible", "main.is_focused (failed)", "main.url"}, come_forward)},
      {"unreadable address: not the chamber",
       true,
       true,
       chamber,
       {"url"},
       then(then({"main.is_visible", "main.is_focused", "main.url (failed)"}, come_forward),
            {"main.url (failed)", "main.navigate " + kBuiltin + "?go=/sadhna-chamber"})},
      {"failing hide is ignored",
       true,
       true,
       chamber,
       {"hide"},
       {"main.is_visible", "main.is_focused", "main.url", "main.hide (failed)"}},
      {"failing show still unminimises and focuses",
       false,
       false,
       chamber,
       {"show"},
       {"main.is_visible", "main.url", "main.show (failed)", "main.unminimize", "main.set_focus"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FakeHost host_app;
    auto window = host_app.window();
    window->set_visible(row.visible);
    window->set_focused(row.focused);
    window->set_url(row.url);
    for (const auto& op : row.failing) window->fail(op);
    app::hotkey_action(host_app.app, KeyState::pressed);
    EXPECT_EQ(host_app.calls(), row.calls);
  }
}

TEST(HotkeyAction, ReleaseAndMissingWindowDoNothing) {
  FakeHost with_window;
  app::hotkey_action(with_window.app, KeyState::released);
  EXPECT_TRUE(with_window.calls().empty());

  FakeHost without({.setup = false});
  app::hotkey_action(without.app, KeyState::pressed);
  EXPECT_TRUE(without.calls().empty());
}

TEST(HotkeyAction, TogglesTheChamberWithoutReloadingIt) {
  FakeHost host_app;
  auto window = host_app.window();
  window->set_url(site("/sadhna-chamber"));
  app::hotkey_action(host_app.app, KeyState::pressed);
  EXPECT_FALSE(window->visible());
  app::hotkey_action(host_app.app, KeyState::pressed);
  EXPECT_TRUE(window->visible());
  EXPECT_TRUE(window->focused());
  for (const auto& call : host_app.calls()) EXPECT_FALSE(call.starts_with("main.navigate"));
}

}  // namespace
}  // namespace quellora::testing
