// The WebView2 view over the recording engine (the runtime cannot run under Wine): what the
// view registers with the engine, and each engine event through the view to the core's rules
// and back to what the view answers the engine.

#include <windows.h>

#include <WebView2.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "lib/config.hpp"
#include "lib/navigation.hpp"
#include "parent_window.hpp"
#include "platform/channel.hpp"
#include "platform/origins.hpp"
#include "platform/os/windows/wide_text.hpp"
#include "platform/win32/webview/web_engine.hpp"
#include "platform/win32/webview/web_view.hpp"
#include "platform/window_rules.hpp"
#include "recording_engine_client.hpp"
#include "support/temporary_folder.hpp"

namespace quellora::platform::win32 {
namespace {

using testing::RecordingEngineClient;
using windows::wide_of;

bool contains(const std::vector<std::string>& lines, std::string_view line) {
  return std::ranges::find(lines, line) != lines.end();
}

std::size_t count_starting(const std::vector<std::string>& lines, std::string_view start) {
  return static_cast<std::size_t>(std::ranges::count_if(
      lines, [&](const std::string& line) { return line.starts_with(start); }));
}

// What the view reported to its hooks, in order.
struct Reports {
  std::vector<std::pair<std::string, bool>> navigations;  // url, user gesture
  std::vector<std::string> new_windows;
  std::vector<std::string> crashes;
  std::vector<Accelerator> keys;
  int downloads = 0;
  std::vector<ChannelRequest> requests;
  std::vector<std::string> bodies;
};

class WebViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_client.set_runtime(true);
    engine_client.clear();
  }

  // The hooks the window gives: the core's navigation rule, and records of the rest.
  WebViewHooks hooks() {
    WebViewHooks made;
    made.navigation = [this](std::string_view url, bool user_gesture) {
      reports.navigations.emplace_back(std::string(url), user_gesture);
      return app::judge_navigation(url).decision;
    };
    made.new_window = [this](std::string_view url) { reports.new_windows.emplace_back(url); };
    made.page_crashed = [this] { reports.crashes.emplace_back("page"); };
    made.key = [this](const Accelerator& key) {
      reports.keys.push_back(key);
      return key == Accelerator{Accelerator::control, Key::q};
    };
    made.download = [this] {
      ++reports.downloads;
      return true;
    };
    made.channel = [this](const ChannelRequest& request, const BodyReader& body) {
      reports.requests.push_back(request);
      std::string read;
      char buffer[7];  // small, so the body comes in several pieces
      for (std::size_t n; (n = body(buffer, sizeof buffer)) > 0;) read.append(buffer, n);
      reports.bodies.push_back(read);
      if (request.address.starts_with(kBuiltinOrigin))
        return ChannelAnswer{200,
                             "text/html; charset=utf-8",
                             "<!doctype html>",
                             {{"Content-Security-Policy", "default-src 'self'"}}};
      return ChannelAnswer{200, "application/json", "{\"ok\":true}", {{"Vary", "Origin"}}};
    };
    return made;
  }

  void open(WebViewHooks with) {
    engine = start_web_engine(folder.data).value();
    WindowSpec spec;
    spec.init_script = "window.pageBridge = 1;";
    const WindowRules rules(std::move(spec));
    auto made =
        WebView::create(*engine, parent.handle, rules.document_start_scripts(), std::move(with));
    ASSERT_TRUE(made) << made.error().message;
    view = std::move(*made);
  }
  void open() { open(hooks()); }

  RecordingEngineClient engine_client;
  testing::TemporaryFolder folder;
  testing::ParentWindow parent;
  Reports reports;
  std::shared_ptr<WebEngine> engine;
  std::unique_ptr<WebView> view;
};

TEST_F(WebViewTest, StartsTheEngineWithOurSchemesAndTheUserDataFolder) {
  open();
  const auto log = engine_client.log();
  ASSERT_FALSE(log.empty());
  // Both schemes have a host and are secure; only the command channel takes other origins'
  // requests, and the gate decides them.
  EXPECT_EQ(log.front(),
            "environment.create browser= data=" + windows::utf8_of_wide(folder.data.wstring()) +
                " target=" + windows::utf8_of_wide(QUELLORA_WEBVIEW2_TARGET_VERSION) +
                " schemes=quellora,secure,authority,origins= "
                "ipc,secure,authority,origins=*");
  EXPECT_TRUE(contains(log, "controller.create window"));
  EXPECT_TRUE(contains(log, "settings.zoom_control 0"));
  EXPECT_TRUE(contains(log, "filter quellora://* all sources=all"));
  EXPECT_TRUE(contains(log, "filter ipc://* all sources=all"));
  for (const char* event :
       {"NavigationStarting", "FrameNavigationStarting", "NewWindowRequested", "DownloadStarting",
        "WebResourceRequested", "ProcessFailed", "AcceleratorKeyPressed"})
    EXPECT_TRUE(contains(log, std::string("add ") + event)) << event;
}

// Both scripts run in every frame's document too, so each returns unless it is the top one:
// the channel's page side first, then the window's own script.
TEST_F(WebViewTest, AddsTheChannelThenTheWindowScriptEachForTheTopDocumentOnly) {
  open();
  const auto log = engine_client.log();
  ASSERT_TRUE(contains(log, "script.add 0"));
  ASSERT_TRUE(contains(log, "script.add 1"));
  EXPECT_EQ(count_starting(log, "script.add"), 2u);
  const std::string channel = engine_client.script(0);
  const std::string own = engine_client.script(1);
  for (const std::string& script : {channel, own}) {
    EXPECT_TRUE(script.find("if (window === window.top) {") < script.find("window.")) << script;
    EXPECT_TRUE(script.ends_with("\n}\n")) << script;
  }
  EXPECT_NE(channel.find("__SHELL__"), std::string::npos);
  EXPECT_NE(channel.find(std::string(kIpcOrigin)), std::string::npos);
  EXPECT_NE(own.find("window.pageBridge = 1;"), std::string::npos);
  // The scripts are in place before anything opens a page.
  EXPECT_LT(std::ranges::find(log, "script.add 1") - log.begin(),
            std::ranges::find(log, "controller.visible 1") - log.begin());
}

struct NavigationRow {
  std::wstring uri;  // as the engine reports it: hosts in punycode, paths percent-encoded
  bool frame;
  bool redirected;
  bool cancelled;
  std::string reported;  // what the rule is given; empty: the engine's address unchanged
};

// Top level, frames and redirect hops all reach the rule; the view cancels what it refuses.
TEST_F(WebViewTest, NavigationsAreCancelledWhenTheRuleRefusesThem) {
  open();
  const std::wstring site = wide_of(app::site_origin());
  const std::wstring www = L"https://" + wide_of(app::www_host());
  const std::vector<NavigationRow> rows = {
      {wide_of(kBuiltinOrigin) + L"/index.html?go=/portal", false, false, false, {}},
      {site + L"/portal", false, false, false, {}},
      {www + L"/teachings", false, false, false, {}},
      {L"http://" + wide_of(app::site_host()) + L":8080/x", false, false, false, {}},
      {L"https://elsewhere.example/", false, false, true, {}},
      // A look-alike of the site's host arrives in punycode and is another host.
      {L"https://xn--vmrk-kva.example/portal", false, false, true, {}},
      {site + L"/caf%C3%A9/a%20b?q=%E2%9C%93", false, false, false, {}},
      {L"HTTPS://" + wide_of(app::site_host()) + L"/Portal", false, false, false,
       std::string(app::site_origin()) + "/Portal"},
      {L"https://elsewhere.example/landing", false, true, true, {}},
      {site + L"/after-sign-in", false, true, false, {}},
      {L"https://elsewhere.example/ad", true, false, true, {}},
      {site + L"/embedded", true, false, false, {}},
      {L"about:blank", true, false, false, {}},
      {L"mailto:someone@elsewhere.example", false, false, true, {}},
      {L"ftp://elsewhere.example/file", false, false, true, {}},
      {L"file:///C:/Windows/win.ini", false, false, true, {}},
      {L"data:text/html,hi", false, false, false, {}},
      {L"not a url", false, false, true, {}},
  };
  for (const auto& row : rows) {
    const std::string text = windows::utf8_of_wide(row.uri);
    reports.navigations.clear();
    EXPECT_EQ(engine_client.navigation(row.uri, true, row.redirected, row.frame),
              row.cancelled ? 1 : 0)
        << text;
    ASSERT_EQ(reports.navigations.size(), 1u) << text;
    EXPECT_EQ(reports.navigations[0].first, row.reported.empty() ? text : row.reported);
  }
}

TEST_F(WebViewTest, TheUserGestureReachesTheRule) {
  open();
  engine_client.navigation(L"https://elsewhere.example/", false, false, false);
  engine_client.navigation(L"https://elsewhere.example/", true, false, false);
  ASSERT_EQ(reports.navigations.size(), 2u);
  EXPECT_FALSE(reports.navigations[0].second);
  EXPECT_TRUE(reports.navigations[1].second);
}

// A rule that cannot answer leaves the navigation refused, and nothing leaves the handler.
TEST_F(WebViewTest, ANavigationIsRefusedWhenTheRuleFails) {
  WebViewHooks failing = hooks();
  failing.navigation = [](std::string_view, bool) -> NavigationDecision {
    throw std::runtime_error("no answer");
  };
  open(std::move(failing));
  EXPECT_EQ(engine_client.navigation(wide_of(app::site_origin()) + L"/portal", true, false, false),
            1);
  WebViewHooks none = hooks();
  none.navigation = nullptr;
  view.reset();
  open(std::move(none));
  EXPECT_EQ(engine_client.navigation(wide_of(app::site_origin()) + L"/portal", true, false, false),
            1);
}

// The engine never opens a window: the request is handled, its address goes to the rule.
TEST_F(WebViewTest, NewWindowsAreHandledAndTheirAddressGoesToTheRule) {
  open();
  const std::wstring site_page = wide_of(app::site_origin()) + L"/portal";
  EXPECT_EQ(engine_client.new_window(site_page, true), 1);
  EXPECT_EQ(engine_client.new_window(L"https://elsewhere.example/", false), 1);
  EXPECT_EQ(reports.new_windows, (std::vector<std::string>{windows::utf8_of_wide(site_page),
                                                           "https://elsewhere.example/"}));
  EXPECT_FALSE(contains(engine_client.log(), "new_window.put_NewWindow"));
}

TEST_F(WebViewTest, DownloadsAreCancelledWhenRefusedAndWhenNobodyAnswers) {
  open();
  EXPECT_EQ(engine_client.download(L"https://elsewhere.example/file.zip"), 1);
  EXPECT_EQ(reports.downloads, 1);
  WebViewHooks none = hooks();
  none.download = nullptr;
  view.reset();
  open(std::move(none));
  EXPECT_EQ(engine_client.download(L"https://elsewhere.example/file.zip"), 1);
}

// The caller's origin is the Origin header the engine set, never anything in the body; the
// body comes whole through the reader, in pieces.
TEST_F(WebViewTest, ChannelRequestsCarryTheEngineSetOriginAndTheirBody) {
  open();
  const std::string site(app::site_origin());
  const std::string www = "https://" + app::www_host();
  struct Row {
    std::wstring headers;
    std::optional<std::string> origin;
  };
  const std::vector<Row> rows = {
      {L"Origin: " + wide_of(kBuiltinOrigin) + L"\r\n", std::string(kBuiltinOrigin)},
      {L"Origin: " + wide_of(site) + L"\r\nContent-Type: text/plain\r\n", site},
      {L"origin: " + wide_of(www) + L"\r\n", www},
      {L"Origin: https://elsewhere.example\r\n", "https://elsewhere.example"},
      {L"Origin: null\r\n", "null"},  // a sandboxed frame
      {L"Content-Type: text/plain\r\n", std::nullopt},
  };
  const std::string body = R"({"origin":"quellora://localhost","n":42})";
  for (const auto& row : rows) {
    reports.requests.clear();
    reports.bodies.clear();
    EXPECT_EQ(engine_client.resource(L"POST", wide_of(channel_address("set_active_sadhaks")),
                                     row.headers, body),
              200);
    ASSERT_EQ(reports.requests.size(), 1u);
    EXPECT_EQ(reports.requests[0].method, "POST");
    EXPECT_EQ(reports.requests[0].address, channel_address("set_active_sadhaks"));
    EXPECT_EQ(reports.requests[0].origin, row.origin);
    EXPECT_EQ(reports.requests[0].window_label, "");
    EXPECT_EQ(reports.bodies[0], body);
  }
}

// The channel's answer reaches the engine whole: status, type, length, every header (the
// content security policy among them) and the body.
TEST_F(WebViewTest, TheChannelsAnswerBecomesTheEnginesResponse) {
  open();
  EXPECT_EQ(
      engine_client.resource(L"GET", wide_of(kBuiltinOrigin) + L"/index.html?go=/portal", L"", ""),
      200);
  EXPECT_EQ(reports.bodies.at(0), "");
  EXPECT_EQ(engine_client.response(),
            "200 OK\nContent-Type: text/html; charset=utf-8\r\nContent-Length: 15\r\n"
            "Content-Security-Policy: default-src 'self'\n<!doctype html>");
  EXPECT_EQ(engine_client.resource(L"POST", wide_of(channel_address("take_offline_queue")),
                                   L"Origin: " + wide_of(app::site_origin()) + L"\r\n", "{}"),
            200);
  EXPECT_EQ(engine_client.response(),
            "200 OK\nContent-Type: application/json\r\nContent-Length: 11\r\nVary: Origin\n"
            "{\"ok\":true}");
}

// Every request is answered once, also when the answer could not be made.
TEST_F(WebViewTest, ARequestWhoseAnswerFailsIsAnsweredWithAnError) {
  WebViewHooks failing = hooks();
  failing.channel = [](const ChannelRequest&, const BodyReader&) -> ChannelAnswer {
    throw std::runtime_error("broken");
  };
  open(std::move(failing));
  EXPECT_EQ(engine_client.resource(L"POST", wide_of(channel_address("focus_shield")), L"", "{}"),
            500);
  EXPECT_TRUE(engine_client.response().starts_with("500 Internal Server Error\n"));
}

TEST_F(WebViewTest, APageProcessEndingGoesToTheCrashRule) {
  open();
  engine_client.clear();
  engine_client.process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED);
  EXPECT_EQ(reports.crashes, std::vector<std::string>{"page"});
  // A frame's process, or a helper's, leaves the page as it is.
  for (const auto kind : {COREWEBVIEW2_PROCESS_FAILED_KIND_FRAME_RENDER_PROCESS_EXITED,
                          COREWEBVIEW2_PROCESS_FAILED_KIND_GPU_PROCESS_EXITED,
                          COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE})
    engine_client.process_failed(kind);
  testing::run_pending_messages();
  EXPECT_EQ(reports.crashes.size(), 1u);
  EXPECT_EQ(count_starting(engine_client.log(), "controller.close"), 0u);
}

// The browser process ending closes the view for good: a fresh engine and view take its place,
// with everything the first one had, and the lost page goes to the crash rule.
TEST_F(WebViewTest, TheBrowserProcessEndingRemakesTheViewInAFreshEngine) {
  open();
  view->set_bounds(RECT{0, 0, 1200, 800});
  view->set_visible(false);
  view->set_background(Rgba{13, 11, 9, 255});
  engine_client.clear();
  engine_client.process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED);
  EXPECT_TRUE(reports.crashes.empty());  // not inside the engine's event
  testing::run_pending_messages();
  const auto log = engine_client.log();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.front(), "controller.close");
  EXPECT_EQ(count_starting(log, "environment.create"), 1u);
  EXPECT_TRUE(contains(log, "controller.create window"));
  EXPECT_TRUE(contains(log, "filter quellora://* all sources=all"));
  EXPECT_TRUE(contains(log, "filter ipc://* all sources=all"));
  EXPECT_EQ(count_starting(log, "script.add"), 2u);
  EXPECT_TRUE(contains(log, "controller.bounds 0,0,1200,800"));
  EXPECT_TRUE(contains(log, "controller.visible 0"));
  EXPECT_TRUE(contains(log, "controller.background 13,11,9,255"));
  EXPECT_EQ(reports.crashes, std::vector<std::string>{"page"});
  // The new view reports as the old one did.
  EXPECT_EQ(engine_client.navigation(L"https://elsewhere.example/", true, false, false), 1);
}

// Without a runtime any more, the view stays closed: its operations fail, nothing is raised.
TEST_F(WebViewTest, AViewThatCannotBeRemadeStaysClosed) {
  open();
  engine_client.set_runtime(false);
  engine_client.process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED);
  testing::run_pending_messages();
  EXPECT_TRUE(reports.crashes.empty());
  EXPECT_FALSE(view->navigate(std::string(kBuiltinOrigin) + "/index.html"));
  EXPECT_FALSE(view->url());
  view->set_visible(false);  // nothing to tell, and no failure
  EXPECT_EQ(engine_client.navigation(L"https://elsewhere.example/", true, false, false), -1);
}

// A view that goes closes its controller: the engine calls none of its handlers again.
TEST_F(WebViewTest, AViewThatGoesClosesItsController) {
  open();
  view.reset();
  EXPECT_TRUE(contains(engine_client.log(), "controller.close"));
  EXPECT_EQ(engine_client.navigation(L"https://elsewhere.example/", true, false, false), -1);
  EXPECT_EQ(engine_client.resource(L"GET", wide_of(kBuiltinOrigin) + L"/index.html", L"", ""), -1);
}

// Hidden or minimised, the view is told it is not visible, so it draws nothing.
TEST_F(WebViewTest, TheWindowsStateReachesTheController) {
  open();
  engine_client.clear();
  view->set_visible(false);
  view->set_bounds(RECT{0, 0, 960, 640});
  view->set_visible(true);
  view->focus();
  view->set_background(Rgba{13, 11, 9, 255});
  EXPECT_EQ(engine_client.log(),
            (std::vector<std::string>{
                "controller.visible 0", "controller.bounds 0,0,960,640", "controller.visible 1",
                "controller.focus " + std::to_string(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC),
                "controller.background 13,11,9,255"}));
}

// The host's own navigations start as the page's do, through the rule.
TEST_F(WebViewTest, NavigatesThroughTheRuleEvaluatesAndReadsTheAddress) {
  open();
  engine_client.clear();
  const std::string start = std::string(kBuiltinOrigin) + "/index.html";
  ASSERT_TRUE(view->navigate(start));
  testing::run_pending_messages();
  EXPECT_EQ(view->url().value(), start);
  ASSERT_TRUE(view->navigate("https://elsewhere.example/"));
  testing::run_pending_messages();
  EXPECT_EQ(view->url().value(), start);
  ASSERT_EQ(reports.navigations.size(), 2u);
  EXPECT_EQ(reports.navigations[1], std::pair(std::string("https://elsewhere.example/"), false));
  ASSERT_TRUE(view->eval("window.VMRKChamber && window.VMRKChamber.toggleDrone()"));
  testing::run_pending_messages();
  EXPECT_EQ(engine_client.log(),
            (std::vector<std::string>{
                "navigate " + start, "navigate https://elsewhere.example/",
                "execute_script window.VMRKChamber && window.VMRKChamber.toggleDrone()"}));
}

// A key pressed in the page reaches the window's rule as our key code with the modifiers held;
// what the rule takes, the page never sees.
TEST_F(WebViewTest, KeysPressedInThePageReachTheRule) {
  open();
  BYTE keys[256]{};
  keys[VK_CONTROL] = 0x80;
  ASSERT_TRUE(::SetKeyboardState(keys));
  EXPECT_EQ(engine_client.key(COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN, 'Q'), 1);
  EXPECT_EQ(engine_client.key(COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN, VK_F5), 0);
  EXPECT_EQ(engine_client.key(COREWEBVIEW2_KEY_EVENT_KIND_KEY_UP, 'Q'), 0);
  keys[VK_CONTROL] = 0;
  keys[VK_MENU] = 0x80;
  keys[VK_SHIFT] = 0x80;
  ASSERT_TRUE(::SetKeyboardState(keys));
  EXPECT_EQ(engine_client.key(COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN, VK_F4), 0);
  keys[VK_MENU] = keys[VK_SHIFT] = 0;
  ASSERT_TRUE(::SetKeyboardState(keys));
  EXPECT_EQ(engine_client.key(COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN, VK_LAUNCH_MAIL), 0);
  EXPECT_EQ(reports.keys,
            (std::vector<Accelerator>{
                {Accelerator::control, Key::q},
                {Accelerator::control, Key::f5},
                {static_cast<std::uint8_t>(Accelerator::alt | Accelerator::shift), Key::f4},
                {0, Key::unknown},
            }));
}

// With no runtime, the engine does not start, and says why and where to get one.
TEST_F(WebViewTest, NoRuntimeIsAnErrorThatNamesTheRuntimeAndWhereToGetIt) {
  engine_client.set_runtime(false);
  const auto started = start_web_engine(folder.data);
  engine_client.set_runtime(true);
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error().message, kNoRuntimeText);
  EXPECT_NE(started.error().message.find("WebView2 Runtime"), std::string::npos);
  EXPECT_NE(
      started.error().message.find("https://developer.microsoft.com/microsoft-edge/webview2/"),
      std::string::npos);
}

// Any other failure of the engine's start says what failed and the system's reason.
TEST_F(WebViewTest, AnEngineOrViewThatCannotBeMadeIsAnErrorThatSaysWhy) {
  engine_client.fail_next(false, E_ACCESSDENIED);  // say, a data folder it may not write
  const auto started = start_web_engine(folder.data);
  ASSERT_FALSE(started);
  EXPECT_TRUE(started.error().message.starts_with("the web engine could not start: "))
      << started.error().message;
  EXPECT_TRUE(started.error().message.ends_with("(HRESULT 0x80070005)")) << started.error().message;

  engine = start_web_engine(folder.data).value();
  engine_client.fail_next(true, E_FAIL);
  const auto made = WebView::create(*engine, parent.handle, {}, hooks());
  ASSERT_FALSE(made);
  EXPECT_TRUE(made.error().message.starts_with("the web view could not be made: "))
      << made.error().message;
}

}  // namespace
}  // namespace quellora::platform::win32
