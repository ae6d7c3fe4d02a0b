/*
 * Drives the main window's rules through the fake window, the way the engine and the user would
 * trigger them: navigations, new windows, closing, keys and downloads. A navigation ends in one of
 * three ways: it stays in the window, it is refused and handed to the system opener, or it is
 * refused and dropped. The tests compare both the answer given to the engine and the recorded
 * calls, because a right answer with a wrong side effect is still a failure. Table rows build a
 * fresh host, so no log, exit code or rate limit carries over.
 */
#include <gtest/gtest.h>

#include <cctype>

#include "lib/bridge_js.hpp"
#include "lib/navigation.hpp"
#include "support/fake_host.hpp"

namespace quellora::testing {
namespace {

using platform::NavigationDecision;
constexpr auto kAllow = NavigationDecision::allow;
constexpr auto kRefuse = NavigationDecision::refuse;

// The cast to unsigned char is needed because std::toupper is undefined for negative values other
// than EOF, which a plain char can hold.
std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

struct Case {
  std::string url;
  NavigationDecision decision;
  // Tells the two kinds of refusal apart; an allowed navigation never reaches the opener.
  bool opened_externally;
};

// Every row goes through the window's own rule, as the engine would call it.
TEST(NavigationRule, DecisionTable) {
  const std::string host(app::site_host());
  const Case cases[] = {
      {site("/portal?x=1#top"), kAllow, false},
      {"http://" + host + "/portal", kAllow, false},
      {"https://" + host + ":8443/x", kAllow, false},
      {"HTTPS://" + upper(host) + "/Portal", kAllow, false},
      {www("/about"), kAllow, false},
      {"http://www." + host + ":81/", kAllow, false},
      {"quellora://localhost/index.html?go=%2Fportal", kAllow, false},
      {"ipc://localhost/set_active_sadhaks", kAllow, false},
      {"data:text/html,<p>hi</p>", kAllow, false},
      {"blob:quellora://localhost/5a1c", kAllow, false},
      {"about:blank", kAllow, false},
      {"https://elsewhere.example/page", kRefuse, true},
      {"https://" + host + ".evil.example/", kRefuse, true},
      {"https://evil" + host + "/", kRefuse, true},
      {"https://evil.example\\@" + host + "/", kRefuse, true},  // the host is evil.example
      {"https://" + host + "@evil.example/", kRefuse, true},
      {"http://localhost/index.html", kRefuse, true},
      {"https://127.0.0.1/", kRefuse, true},
      {"mailto:sangha@example.org", kRefuse, true},
      {"tel:+15550100", kRefuse, true},
      {"whatsapp://send?text=om", kRefuse, true},
      {"ftp://" + host + "/file", kRefuse, false},
      {"file:///etc/passwd", kRefuse, false},
      {"javascript:alert(1)", kRefuse, false},
      {"sms:+15550100", kRefuse, false},
      {"not a url", kRefuse, false},
      {"", kRefuse, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    FakeHost host_app;
    auto window = host_app.window();
    window->set_url(site("/portal"));
    EXPECT_EQ(window->request_navigation(c.url), c.decision);
    std::vector<std::string> expected;
    if (c.opened_externally) expected.push_back("opener.open " + c.url);
    EXPECT_EQ(host_app.calls(), expected);
    // A refusal must also leave the page where it was, which is why each row starts from the
    // portal.
    if (c.decision == kRefuse) {
      EXPECT_EQ(window->current_url(), site("/portal"));
    }
  }
}

// The opener's error is not passed on as an allowed navigation, and the single log entry shows
// there is no second try.
TEST(NavigationRule, FailingSystemOpenerLeavesTheNavigationRefused) {
  FakeHost host_app;
  host_app.app.fake_opener().fail("open");
  EXPECT_EQ(host_app.window()->request_navigation("https://elsewhere.example/"), kRefuse);
  EXPECT_EQ(host_app.calls(),
            std::vector<std::string>{"opener.open https://elsewhere.example/ (failed)"});
}

TEST(NavigationRule, WithoutAGestureOtherHostsOpenAtMostOnceInTenSeconds) {
  FakeHost host_app;
  auto window = host_app.window();
  window->set_url(site("/portal"));
  // A page that sends itself elsewhere in a loop: the first goes out, the rest are only refused.
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(window->request_navigation("https://elsewhere.example/" + std::to_string(i), false),
              kRefuse);
  // The limit is shared by all external addresses, so a mail link is held back by the web page
  // opened just before it.
  EXPECT_EQ(window->request_navigation("mailto:a@example.org", false), kRefuse);
  // Clicks are never held back; navigations that stay in the window are not external opens.
  EXPECT_EQ(window->request_navigation("https://elsewhere.example/click"), kRefuse);
  EXPECT_EQ(window->request_navigation(site("/portal"), false), kAllow);
  EXPECT_EQ(host_app.calls(),
            (std::vector<std::string>{"opener.open https://elsewhere.example/0",
                                      "opener.open https://elsewhere.example/click"}));

  // Passing the times in tests the limit without waiting. The refused call at 9 s must not restart
  // the period: counted from the opening at 0 s, 10 s is just enough, while counted from 9 s it
  // would be refused.
  app::UnpromptedOpens opens;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(opens.admit(start));
  EXPECT_FALSE(opens.admit(start + std::chrono::seconds(9)));
  EXPECT_TRUE(opens.admit(start + std::chrono::seconds(10)));
}

// Unlike a navigation, a request for a new window treats the site as external too, while the
// built-in page is neither opened nor shown.
TEST(NewWindowRule, OpensOnlyExternalSchemesAndNeverASecondWindow) {
  const struct {
    std::string url;
    bool opened;
  } cases[] = {
      {site("/portal"), true},  // even the site goes to the default browser
      {www("/"), true},
      {"https://elsewhere.example/", true},
      {"mailto:a@example.org", true},
      {"quellora://localhost/index.html", false},
      {"file:///tmp/x", false},
      {"ftp://example.org/", false},
      {"about:blank", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    FakeHost host_app;
    host_app.window()->request_new_window(c.url);
    std::vector<std::string> expected;
    if (c.opened) expected.push_back("opener.open " + c.url);
    EXPECT_EQ(host_app.calls(), expected);
    EXPECT_EQ(host_app.app.fake_window("main"), host_app.window());
  }
}

TEST(MainWindow, BuiltFromItsEntryWithTheBridgeScriptOnTheBuiltinPage) {
  FakeHost host_app;
  auto window = host_app.window();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->spec().config.title, "Quellora");
  EXPECT_EQ(window->spec().init_script, app::bridge_js());
  EXPECT_EQ(window->current_url(), "quellora://localhost/index.html");
  EXPECT_TRUE(window->visible());
  EXPECT_EQ(app::find_main_window(host_app.app), window);
}

// A true answer means the rule has dealt with the request and the window must not be destroyed. It
// has to be true even when hiding fails, or that failure would close the window.
TEST(MainWindow, CloseOnlyHidesEvenWhenHidingFails) {
  FakeHost host_app;
  auto window = host_app.window();
  window->set_url(site("/sadhna-chamber"));
  EXPECT_TRUE(window->request_close());
  EXPECT_FALSE(window->visible());
  EXPECT_FALSE(window->closed());
  EXPECT_EQ(window->current_url(), site("/sadhna-chamber"));  // hiding does not reload

  window->fail("hide");
  // The first close left the window hidden, so it is shown again before the failing attempt.
  window->set_visible(true);
  EXPECT_TRUE(window->request_close());
  EXPECT_FALSE(window->closed());
  EXPECT_EQ(host_app.calls(), (std::vector<std::string>{"main.hide", "main.hide (failed)"}));
}

TEST(MainWindow, CloseMinimisesWhileNoTrayHostShowsTheIcon) {
  FakeHost host_app;
  auto window = host_app.window();
  auto tray = host_app.app.fake_tray("main");
  tray->set_host(false);
  EXPECT_TRUE(window->request_close());
  EXPECT_TRUE(window->visible());
  EXPECT_TRUE(window->minimized());
  EXPECT_FALSE(window->closed());

  // A host that appears later brings hide-on-close back, and one that goes takes it away.
  tray->set_host(true);
  // Clears what the first close left behind, so that the check below proves hiding does not
  // minimise as well.
  window->set_minimized(false);
  EXPECT_TRUE(window->request_close());
  EXPECT_FALSE(window->visible());
  EXPECT_FALSE(window->minimized());
  tray->set_host(false);
  window->set_visible(true);
  // A failed minimise does not fall back to hiding: the log ends with the failure, since without a
  // tray icon a hidden window would be hard to get back.
  window->fail("minimize");
  EXPECT_TRUE(window->request_close());
  EXPECT_FALSE(window->closed());
  EXPECT_EQ(host_app.calls(),
            (std::vector<std::string>{"main.minimize", "main.hide", "main.minimize (failed)"}));
}

// The modifiers must match exactly, so Ctrl+Shift+Q is left to the page although it contains
// Ctrl+Q. Quitting sets exit code 0 on the application and does not go through closing the window;
// for the other keys the exit code stays unset.
TEST(MainWindow, OnlyCtrlQLeavesAndEveryOtherKeyGoesToThePage) {
  using platform::Accelerator;
  using platform::Key;
  const struct {
    Accelerator key;
    bool quits;
  } rows[] = {
      {{Accelerator::control, Key::q}, true},
      {{Accelerator::control | Accelerator::shift, Key::q}, false},
      {{Accelerator::control | Accelerator::alt, Key::q}, false},
      {{0, Key::q}, false},
      {{Accelerator::control, Key::w}, false},
      {{Accelerator::super, Key::q}, false},
      {{Accelerator::control, Key::unknown}, false},
  };
  for (const auto& row : rows) {
    FakeHost host_app;
    EXPECT_EQ(host_app.window()->press_key(row.key), row.quits) << key_name(row.key.key);
    EXPECT_EQ(host_app.app.exit_code(), row.quits ? std::optional(0) : std::nullopt)
        << int{row.key.modifiers};
    EXPECT_FALSE(host_app.window()->closed());
  }
}

TEST(MainWindow, EveryDownloadIsRefused) {
  FakeHost host_app;
  // True means refused here; asking twice shows that the first refusal does not use the rule up.
  EXPECT_TRUE(host_app.window()->request_download());
  EXPECT_TRUE(host_app.window()->request_download());
  EXPECT_TRUE(host_app.calls().empty()) << "a refusal does nothing to the window";
  // Once the window is gone its rule still refuses what its engine may yet report.
  EXPECT_TRUE(app::window_event_rule(host_app.app, nullptr,
                                     {platform::WindowEvent::Kind::download_requested}));
  EXPECT_TRUE(app::window_event_rule(host_app.app, nullptr,
                                     {platform::WindowEvent::Kind::close_requested}));
}

// The lookup reports a missing window as null, so callers have to check before using it.
TEST(MainWindow, NotFoundWithoutOne) {
  FakeHost host_app({.setup = false});
  EXPECT_EQ(app::find_main_window(host_app.app), nullptr);
}

}  // namespace
}  // namespace quellora::testing
