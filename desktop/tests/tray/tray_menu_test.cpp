// The tray menu: its entries, attaching it to the icon, the live count line and the clicks.

#include <gtest/gtest.h>

#include "base/guarded.hpp"
#include "support/fake_host.hpp"
#include "tray/live_count.hpp"
#include "tray/tray_menu.hpp"

namespace quellora::testing {
namespace {

using base::Json;
using platform::MenuEntry;

constexpr const char* kConnecting = "🟢 Active Sadhaks in Dhyan: connecting…";

TEST(LiveCountText, ThreeForms) {
  EXPECT_EQ(tray::live_count_text(std::nullopt), kConnecting);
  EXPECT_EQ(tray::live_count_text(std::nullopt).size(), 43u);
  EXPECT_EQ(tray::live_count_text(1), "🟢 1 Active Sadhak in Dhyan");
  EXPECT_EQ(tray::live_count_text(1).size(), 29u);
  EXPECT_EQ(tray::live_count_text(0), "🟢 0 Active Sadhaks in Dhyan");
  EXPECT_EQ(tray::live_count_text(2), "🟢 2 Active Sadhaks in Dhyan");
  EXPECT_EQ(tray::live_count_text(4294967295u), "🟢 4294967295 Active Sadhaks in Dhyan");
}

TEST(TraySetup, AttachesTheMenuAndGivesTheCountItsIcon) {
  FakeHost host({.setup = false});
  ASSERT_TRUE(tray::setup(host.app, host.state.live_count));
  EXPECT_EQ(host.app.calls(),
            (std::vector<std::string>{"tray.main.set_menu",
                                      "tray.main.set_tooltip Quellora Vova-Radodev"}));

  const auto text = [](const char* id, const char* label, bool enabled = true) {
    return MenuEntry::text_item(id, label, enabled);
  };
  const platform::Menu expected = {
      text("count", kConnecting, /*enabled=*/false),
      text("start", "\U0001FA94 Start 60-Minute Sadhna"),
      text("drone", "\U0001F3B5 Toggle 432 Hz Ambient Tanpura"),
      text("bodh", "\U0001F4D6 Today's Zade Vevo"),
      MenuEntry::separator_line(),
      text("open", "Open Sanctuary Window"),
      text("updates", "Check for Updates..."),
      text("quit", "Quit Quellora"),
  };
  EXPECT_EQ(host.app.fake_tray("main")->menu(), expected);
  EXPECT_EQ(host.state.live_count.tray.lock(), host.app.tray("main"));
}

TEST(TraySetup, FirstServiceErrorEndsTheSetupBeforeTheCountHasItsIcon) {
  const struct {
    const char* failing;
    std::vector<std::string> calls;
  } cases[] = {
      {"set_menu", {"tray.main.set_menu (failed)"}},
      {"set_tooltip",
       {"tray.main.set_menu", "tray.main.set_tooltip Quellora Vova-Radodev (failed)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.failing);
    FakeHost host({.setup = false});
    host.app.fake_tray("main")->fail(c.failing, "menu refused");
    const auto result = tray::setup(host.app, host.state.live_count);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message, "menu refused");
    EXPECT_EQ(host.app.calls(), c.calls);
    EXPECT_TRUE(host.state.live_count.tray.expired());
  }
}

TEST(TraySetup, WithoutTheIconCountsAreAnsweredAndShownNowhere) {
  FakeHost host({.tray = false, .setup = false});
  ASSERT_TRUE(tray::setup(host.app, host.state.live_count));
  EXPECT_TRUE(host.app.calls().empty());
  EXPECT_TRUE(host.state.live_count.tray.expired());
  ASSERT_TRUE(host.command("set_active_sadhaks", {{"n", 3}}));
  EXPECT_TRUE(host.app.calls().empty());
}

std::vector<std::string> count_line_changes(const FakeHost& host) {
  constexpr std::string_view kChange = "tray.main.set_label count ";
  std::vector<std::string> changes;
  for (const auto& call : host.app.calls())
    if (call.starts_with(kChange)) changes.push_back(call.substr(kChange.size()));
  return changes;
}

TEST(ActiveSadhaks, CountLineChangesOnlyWithTheCount) {
  FakeHost host({.setup = false});
  EXPECT_EQ(*host.command("set_active_sadhaks", {{"n", 4}}), Json(nullptr));  // before setup
  ASSERT_TRUE(tray::setup(host.app, host.state.live_count));
  host.app.clear_calls();

  for (int n : {0, 0, 1, 1, 1, 27, 0})
    EXPECT_EQ(*host.command("set_active_sadhaks", {{"n", n}}), Json(nullptr));
  EXPECT_FALSE(host.command("set_active_sadhaks", Json::parse(R"({"n":12.5})")));
  EXPECT_FALSE(host.command("set_active_sadhaks", Json::parse(R"({"n":-1})")));
  EXPECT_EQ(count_line_changes(host),
            (std::vector<std::string>{
                "🟢 0 Active Sadhaks in Dhyan", "🟢 1 Active Sadhak in Dhyan",
                "🟢 27 Active Sadhaks in Dhyan", "🟢 0 Active Sadhaks in Dhyan"}));
  EXPECT_EQ(host.app.fake_tray("main")->tooltip(), "Quellora Vova-Radodev");
}

TEST(ActiveSadhaks, FailedTextChangeIsNotRetriedForTheSameCount) {
  FakeHost host;
  const auto icon = host.app.fake_tray("main");
  icon->fail("set_label");
  EXPECT_TRUE(host.command("set_active_sadhaks", {{"n", 9}}));
  EXPECT_TRUE(host.command("set_active_sadhaks", {{"n", 9}}));
  EXPECT_EQ(count_line_changes(host).size(), 1u);
  EXPECT_EQ(icon->menu()[0].label, kConnecting);
}

TEST(ActiveSadhaks, UnusableLockStillSetsTheLineEveryTime) {
  FakeHost host;
  try {
    auto held = host.state.live_count.last_shown.lock();
    throw std::runtime_error("failure inside");
  } catch (const std::runtime_error&) {
  }
  host.app.clear_calls();
  EXPECT_TRUE(host.command("set_active_sadhaks", {{"n", 5}}));
  EXPECT_TRUE(host.command("set_active_sadhaks", {{"n", 5}}));
  EXPECT_EQ(count_line_changes(host).size(), 2u);
}

// What each click does to the main window, by the address it shows.
TEST(TrayDispatch, DroneTogglesInPlaceOnlyWhereTheChamberIsShown) {
  const struct {
    std::string address;
    bool toggles;
  } cases[] = {
      {site("/sadhna-chamber"), true},
      {site("/sadhna-chamber-archive?x=1"), true},
      {"quellora://localhost/index.html?go=/sadhna-chamber", true},
      {"quellora://localhost/index.html?go=/sadhna-chamber%3Fstart%3D60#top", true},
      {site("/portal?view=chamber"), true},
      {site("/portal"), false},
      {site("/portal#chamber"), false},
      {site("/Sadhna-Chamber"), false},
      {"quellora://localhost/index.html", false},
      {"not a url", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    FakeHost host;
    host.window()->set_url(c.address);
    host.window()->set_minimized(true);
    host.app.click_menu("drone");
    const auto calls = host.app.calls();
    if (c.toggles) {
      EXPECT_EQ(calls, (std::vector<std::string>{"main.url", "main.show", "main.set_focus",
                                                 "main.eval window.VMRKChamber && "
                                                 "window.VMRKChamber.toggleDrone()"}));
      EXPECT_EQ(host.window()->current_url(), c.address);
      EXPECT_TRUE(host.window()->minimized());
    } else {
      EXPECT_TRUE(host.window()->evaluated().empty());
      ASSERT_FALSE(calls.empty());
      EXPECT_TRUE(calls.back().starts_with("main.navigate ")) << calls.back();
      EXPECT_NE(calls.back().find("sadhna-chamber"), std::string::npos) << calls.back();
    }
  }
}

TEST(TrayDispatch, DroneFailuresAreIgnored) {
  FakeHost host;
  host.window()->set_url(site("/sadhna-chamber"));
  host.window()->fail("show");
  host.window()->fail("set_focus");
  host.window()->fail("eval");
  host.app.click_menu("drone");
  EXPECT_EQ(host.app.calls().size(), 4u);
  EXPECT_TRUE(host.app.calls().back().starts_with("main.eval "));

  FakeHost unreadable;
  unreadable.window()->fail("url");
  unreadable.app.click_menu("drone");
  EXPECT_TRUE(unreadable.window()->evaluated().empty());
  EXPECT_TRUE(unreadable.app.calls().back().ends_with("?go=/sadhna-chamber"))
      << unreadable.app.calls().back();

  FakeHost windowless({.setup = false});
  windowless.app.click_menu("drone");
  windowless.app.click_menu("start");
  windowless.app.click_menu("open");
  EXPECT_TRUE(windowless.app.calls().empty());
}

TEST(TrayDispatch, StartAndOpenGoThroughTheBuiltInPage) {
  FakeHost host;
  host.app.click_menu("start");
  EXPECT_TRUE(host.app.calls().back().ends_with("/index.html?go=/sadhna-chamber%3Fstart%3D60"))
      << host.app.calls().back();
  host.app.click_menu("open");
  EXPECT_TRUE(host.app.calls().back().ends_with("/index.html?go=/portal"))
      << host.app.calls().back();
}

TEST(TrayDispatch, QuietIdsDoNothing) {
  FakeHost host;
  for (const char* id : {"count", "Quit", "", "quit "}) host.app.click_menu(id);
  EXPECT_TRUE(host.app.calls().empty());
  EXPECT_FALSE(host.app.exit_code());
}

TEST(TrayDispatch, QuitExitsWithZero) {
  FakeHost host;
  host.app.click_menu("quit");
  EXPECT_EQ(host.app.exit_code(), 0);
}

TEST(TrayDispatchDeathTest, QuitLeavesAtOnceWhenTheLoopCannotTakeTheRequest) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        FakeHost host;
        host.app.fail("exit");
        host.app.click_menu("quit");
        std::_Exit(7);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(TrayDispatch, BodhShowsTheReflectionEvenUnderTheShield) {
  FakeHost host;
  ASSERT_TRUE(host.command("focus_shield", {{"on", true}}));
  host.app.clear_calls();
  host.app.click_menu("bodh");
  ASSERT_EQ(host.app.calls().size(), 1u);
  EXPECT_TRUE(host.app.calls()[0].starts_with("notify \U0001F4D6 Today's Zade Vevo \u00B7 "));
}

}  // namespace
}  // namespace quellora::testing
