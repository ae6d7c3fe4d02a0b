#include "contract/backend_contract.hpp"

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/origins.hpp"

namespace quellora::testing {
namespace {

using platform::Application;
using platform::NavigationDecision;
using platform::WindowEvent;

const std::string kPage = platform::builtin_address("a.html");

// An application of its own: two pages, the channel granted to the built-in origin in window
// "main" for "echo" only, one tray.
platform::AppDefinition definition() {
  platform::AppDefinition d;
  d.config.identity = {"Contract", "1.0.0", "org.example.contract", "contract"};
  d.config.trays.push_back({"main", "icons/icon-32.png", "Contract", std::nullopt});
  d.config.grants.push_back(
      {"builtin", {"main"}, std::string(platform::kBuiltinOrigin), {"echo", "secret"}});
  d.commands["echo"] = [](Application&, const base::Json& args) {
    return base::Result<base::Json>(args);
  };
  d.commands["ungranted"] = d.commands["echo"];
  d.assets = [](std::string_view path) -> std::optional<platform::Asset> {
    if (path == "a.html" || path == "b.html")
      return platform::Asset{"text/html; charset=utf-8",
                             "<!doctype html><title>" + std::string(path) + "</title>"};
    return std::nullopt;
  };
  return d;
}

platform::WindowSpec main_window() {
  platform::WindowSpec spec;
  spec.config.label = "main";
  spec.config.url = "a.html";
  spec.config.title = "Contract";
  spec.config.inner_size = {400, 300};
  // Counts the keys the page sees (the pages that can run it).
  spec.init_script =
      "addEventListener('keydown', function (e) { window.__keys = (window.__keys ? window.__keys + "
      "' ' : '') + (e.ctrlKey ? 'Control+' : '') + e.key; }, true);";
  return spec;
}

// Builds the application, runs its loop with `body` as the setup hook, and gives the exit code.
base::Result<int> run(BackendDriver& driver, const std::function<void(Application&)>& body,
                      platform::AppDefinition d = definition()) {
  d.setup = [&](Application& app) -> base::Result<void> {
    body(app);
    return app.exit(0);
  };
  auto runtime = TRY(driver.build(std::move(d)));
  return runtime->run();
}

// Creates the main window and waits for its first page.
platform::WindowPtr open(BackendDriver& driver, Application& app, platform::WindowSpec spec) {
  auto window = app.create_window(std::move(spec));
  EXPECT_TRUE(window.has_value()) << (window ? "" : window.error().message);
  if (!window) return nullptr;
  EXPECT_TRUE(driver.wait_until([&] { return driver.page_loaded(**window); }));
  return *window;
}

TEST_P(BackendContract, AWindowIsCreatedOnItsStartAddressAndFoundByItsLabelOnly) {
  auto driver = GetParam()();
  const auto code = run(*driver, [&](Application& app) {
    const auto window = open(*driver, app, main_window());
    ASSERT_TRUE(window);
    EXPECT_EQ(window->label(), "main");
    EXPECT_EQ(app.window("main"), window);
    EXPECT_EQ(app.window("other"), nullptr);
    EXPECT_EQ(window->url(), kPage);
    EXPECT_FALSE(app.create_window(main_window()).has_value());  // one window per label
  });
  EXPECT_EQ(code, 0);
}

TEST_P(BackendContract, AnEntryWhoseAddressDoesNotParseMakesNoWindow) {
  auto driver = GetParam()();
  (void)run(*driver, [&](Application& app) {
    auto spec = main_window();
    spec.config.url = "https://[broken/";
    const auto window = app.create_window(spec);
    ASSERT_FALSE(window.has_value());
    EXPECT_EQ(window.error().message, "the window main has no address: https://[broken/");
    EXPECT_EQ(app.window("main"), nullptr);
  });
}

TEST_P(BackendContract, ShowHideAndFocusChangeWhatTheWindowReports) {
  auto driver = GetParam()();
  (void)run(*driver, [&](Application& app) {
    const auto window = open(*driver, app, main_window());
    ASSERT_TRUE(window);
    EXPECT_EQ(window->is_visible(), true);
    ASSERT_TRUE(window->hide());
    EXPECT_EQ(window->is_visible(), false);
    EXPECT_EQ(window->is_focused(), false);  // a hidden window has no focus
    ASSERT_TRUE(window->show());
    EXPECT_EQ(window->is_visible(), true);
    EXPECT_TRUE(window->minimize());
    EXPECT_TRUE(window->unminimize());
    EXPECT_TRUE(window->set_focus());
    EXPECT_TRUE(driver->wait_until([&] { return window->is_focused() == true; }));
  });
}

TEST_P(BackendContract, EveryNavigationAsksTheRuleAndARefusedOneLeavesThePage) {
  auto driver = GetParam()();
  (void)run(*driver, [&](Application& app) {
    std::vector<std::string> asked;
    auto spec = main_window();
    const std::string allowed = platform::builtin_address("b.html");
    spec.on_navigation = [&](std::string_view url, bool) {
      asked.emplace_back(url);
      return url.starts_with(platform::kBuiltinOrigin) ? NavigationDecision::allow
                                                       : NavigationDecision::refuse;
    };
    const auto window = open(*driver, app, spec);
    ASSERT_TRUE(window);
    EXPECT_EQ(asked.front(), kPage);  // the start page too
    driver->page_navigates(*window, "https://refused.example/");
    EXPECT_TRUE(driver->wait_until([&] { return asked.back() == "https://refused.example/"; }));
    EXPECT_EQ(window->url(), kPage);
    driver->page_navigates(*window, allowed);
    EXPECT_TRUE(driver->wait_until([&] { return window->url() == allowed; }));
    ASSERT_TRUE(window->navigate(kPage));  // the host's own navigations pass the rule too
    EXPECT_TRUE(driver->wait_until([&] { return asked.back() == kPage; }));
    EXPECT_EQ(window->url(), kPage);
  });
}

TEST_P(BackendContract, APageAskingForAWindowGetsNoneAndTheRuleHearsItsAddress) {
  auto driver = GetParam()();
  (void)run(*driver, [&](Application& app) {
    std::vector<std::string> heard;
    auto spec = main_window();
    spec.on_new_window = [&](std::string_view url) { heard.emplace_back(url); };
    const auto window = open(*driver, app, spec);
    ASSERT_TRUE(window);
    driver->page_opens_window(*window, "https://elsewhere.example/x");
    EXPECT_TRUE(driver->wait_until([&] { return !heard.empty(); }));
    EXPECT_EQ(heard, std::vector<std::string>{"https://elsewhere.example/x"});
    EXPECT_EQ(window->url(), kPage);
  });
}

TEST_P(BackendContract, APageCallsTheCommandsItsOriginIsGrantedAndNoOthers) {
  auto driver = GetParam()();
  (void)run(*driver, [&](Application& app) {
    const auto window = open(*driver, app, main_window());
    ASSERT_TRUE(window);
    std::vector<std::string> answers;
    driver->page_calls(*window, "echo", R"({"b":2,"a":"x"})",
                       [&](std::string answer) { answers.push_back(std::move(answer)); });
    driver->page_calls(*window, "ungranted", "{}",
                       [&](std::string answer) { answers.push_back(std::move(answer)); });
    driver->page_calls(*window, "secret", "{}",
                       [&](std::string answer) { answers.push_back(std::move(answer)); });
    ASSERT_TRUE(driver->wait_until([&] { return answers.size() == 3; }));
    std::sort(answers.begin(), answers.end());
    EXPECT_EQ(answers, (std::vector<std::string>{"error command secret not found",
                                                 "error ungranted not allowed on this page",
                                                 R"(ok {"a":"x","b":2})"}));
  });
}

TEST_P(BackendContract, CloseKeysDownloadsAndCrashesAreReportedForTheCoreToDecide) {
  auto driver = GetParam()();
  (void)run(*driver, [&](Application& app) {
    std::vector<WindowEvent> events;
    int crashes = 0;
    auto spec = main_window();
    spec.on_page_crashed = [&] { ++crashes; };
    const auto window = open(*driver, app, spec);
    ASSERT_TRUE(window);
    window->on_event([&](WindowEvent event) {
      events.push_back(event);
      return true;  // the close is cancelled, the key kept, the download refused
    });
    driver->user_closes(*window);
    ASSERT_TRUE(driver->wait_until([&] { return events.size() == 1; }));
    EXPECT_EQ(events[0].kind, WindowEvent::Kind::close_requested);
    EXPECT_EQ(app.window("main"), window);  // still there
    EXPECT_EQ(window->is_visible(), true);

    const platform::Accelerator ctrl_q{platform::Accelerator::control, platform::Key::q};
    driver->user_presses(*window, ctrl_q);
    ASSERT_TRUE(driver->wait_until([&] { return events.size() == 2; }));
    EXPECT_EQ(events[1].kind, WindowEvent::Kind::key_pressed);
    EXPECT_EQ(events[1].key, ctrl_q);

    driver->page_downloads(*window, platform::builtin_address("b.html"));
    ASSERT_TRUE(driver->wait_until([&] { return events.size() == 3; }));
    EXPECT_EQ(events[2].kind, WindowEvent::Kind::download_requested);

    driver->page_crashes(*window);
    EXPECT_TRUE(driver->wait_until([&] { return crashes == 1; }));
  });
}

TEST_P(BackendContract, AKeyTheCoreTakesNeverReachesThePageAndOneItLeavesDoes) {
  auto driver = GetParam()();
  (void)run(*driver, [&](Application& app) {
    const auto window = open(*driver, app, main_window());
    ASSERT_TRUE(window);
    const platform::Accelerator ctrl_q{platform::Accelerator::control, platform::Key::q};
    const platform::Accelerator plain_q{0, platform::Key::q};
    window->on_event([&](WindowEvent event) { return event.key == ctrl_q; });
    // Keys reach the page in order: once the second is there, the first would be too.
    driver->user_presses(*window, ctrl_q);
    driver->user_presses(*window, plain_q);
    driver->user_presses(*window, ctrl_q);
    driver->user_presses(*window, plain_q);
    EXPECT_TRUE(driver->wait_until([&] { return driver->keys_the_page_saw(*window) == "q q"; }))
        << driver->keys_the_page_saw(*window);
  });
}

TEST_P(BackendContract, AWindowClosedWithNothingToKeepItIsGoneAndItsLabelFree) {
  auto driver = GetParam()();
  (void)run(*driver, [&](Application& app) {
    const auto window = open(*driver, app, main_window());
    ASSERT_TRUE(window);
    int closes = 0;
    window->on_event([&](WindowEvent event) {
      closes += event.kind == WindowEvent::Kind::close_requested;
      return false;  // the close goes ahead
    });
    driver->user_closes(*window);
    ASSERT_TRUE(driver->wait_until([&] { return app.window("main") == nullptr; }));
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(window->show().has_value());
    EXPECT_FALSE(window->url().has_value());
    const auto again = open(*driver, app, main_window());
    ASSERT_TRUE(again);
    EXPECT_EQ(app.window("main"), again);
  });
}

TEST_P(BackendContract, TasksPostedFromAnotherThreadRunOnTheUiThreadAndExitGivesTheCode) {
  auto driver = GetParam()();
  std::atomic<bool> ran_on_ui{false};
  platform::AppDefinition d = definition();
  d.setup = [&](Application& app) -> base::Result<void> {
    EXPECT_TRUE(app.on_ui_thread());
    std::thread worker([&] {
      EXPECT_FALSE(app.on_ui_thread());
      app.post([&] {
        ran_on_ui = app.on_ui_thread();
        (void)app.exit(7);
      });
    });
    worker.join();
    return {};
  };
  auto runtime = driver->build(std::move(d));
  ASSERT_TRUE(runtime.has_value()) << runtime.error().message;
  EXPECT_EQ((*runtime)->run(), 7);
  EXPECT_TRUE(ran_on_ui);
}

TEST_P(BackendContract, TheConfiguredTrayExistsAndChangesOnlyItemsItsMenuHas) {
  auto driver = GetParam()();
  (void)run(*driver, [&](Application& app) {
    const platform::TrayPtr tray = app.tray("main");
    ASSERT_TRUE(tray);
    EXPECT_EQ(tray->id(), "main");
    EXPECT_EQ(app.tray("other"), nullptr);
    ASSERT_TRUE(tray->set_menu({platform::MenuEntry::text_item("count", "0 sitting"),
                                platform::MenuEntry::separator_line(),
                                platform::MenuEntry::text_item("quit", "Quit")}));
    EXPECT_TRUE(tray->set_label("count", "3 sitting"));
    EXPECT_FALSE(tray->set_label("missing", "x"));
    EXPECT_TRUE(tray->set_tooltip("Contract"));
  });
}

}  // namespace
}  // namespace quellora::testing
