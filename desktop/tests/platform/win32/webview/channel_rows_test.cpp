// The page side's requests through the view to the program's own channel: the permission gate
// by the Origin the engine set (built-in, site, www, any other, a frame's own), and the built-in
// pages with their content security policy. Run against the recording engine: the view
// translates the engine's request and the channel's answer, the rows are the channel's.

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "embedded_assets.hpp"
#include "lib/command_names.hpp"
#include "lib/config.hpp"
#include "parent_window.hpp"
#include "platform/channel.hpp"
#include "platform/origins.hpp"
#include "platform/os/windows/wide_text.hpp"
#include "platform/win32/webview/web_engine.hpp"
#include "platform/win32/webview/web_view.hpp"
#include "platform/window_rules.hpp"
#include "recording_engine_client.hpp"
#include "support/fake_host.hpp"

namespace quellora::platform::win32 {
namespace {

using windows::wide_of;

class ChannelRowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_client.set_runtime(true);
    engine = start_web_engine(host.data).value();
    WebViewHooks hooks;
    // As the main window gives it: the label is the window's, the address picks the server.
    hooks.channel = [this](const ChannelRequest& request, const BodyReader& body) {
      ChannelRequest call = request;
      call.window_label = "main";
      if (call.address.starts_with(kIpcOrigin))
        return answer_command(host.app, host.app.definition().commands, call, body);
      return answer_asset(host.app.config(), assets, call);
    };
    view = WebView::create(*engine, parent.handle,
                           WindowRules(WindowSpec{}).document_start_scripts(), std::move(hooks))
               .value();
  }

  // A page's call of `command` from a document of `origin`; the engine's status.
  int call(std::string_view command, std::optional<std::string> origin,
           std::string_view body = R"({"sessions":[]})") {
    const std::wstring headers = origin ? L"Origin: " + wide_of(*origin) + L"\r\n" : L"";
    return engine_client.resource(L"POST", wide_of(channel_address(command)), headers, body);
  }

  testing::RecordingEngineClient engine_client;
  testing::FakeHost host{{.setup = false}};
  AssetResolver assets = embedded_assets();
  testing::ParentWindow parent;
  std::shared_ptr<WebEngine> engine;
  std::unique_ptr<WebView> view;
};

TEST_F(ChannelRowsTest, CallsAreAdmittedByTheOriginTheEngineSet) {
  const std::string builtin(kBuiltinOrigin);
  const std::string site(app::site_origin());
  const std::string www = "https://" + app::www_host();
  struct Row {
    std::string_view command;
    std::optional<std::string> origin;
    int status;
  };
  const Row rows[] = {
      {app::command::kStashOfflineQueue, builtin, 200},
      {app::command::kTakeOfflineQueue, builtin, 200},
      {app::command::kTakeOfflineQueue, site, 200},
      {app::command::kStashOfflineQueue, site, 400},
      {app::command::kSetActiveSadhaks, www, 400},
      {app::command::kSetActiveSadhaks, "http://" + std::string(app::site_host()), 400},
      {app::command::kTakeOfflineQueue, "https://elsewhere.example", 400},
      // A frame's request carries the frame's own origin, whatever page holds it.
      {app::command::kTakeOfflineQueue, "null", 400},
      {app::command::kTakeOfflineQueue, std::nullopt, 400},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.command) + " from " + row.origin.value_or("no origin"));
    EXPECT_EQ(call(row.command, row.origin), row.status);
    // Only the calling origin may read the answer.
    if (row.origin) {
      EXPECT_NE(engine_client.response().find("Access-Control-Allow-Origin: " + *row.origin),
                std::string::npos)
          << engine_client.response();
    }
  }
  // An origin named in the body counts for nothing.
  EXPECT_EQ(call(app::command::kStashOfflineQueue, site,
                 R"({"sessions":[],"origin":"quellora://localhost"})"),
            400);
}

TEST_F(ChannelRowsTest, TheCommandsAnswerReachesThePage) {
  ASSERT_EQ(call(app::command::kTakeOfflineQueue, std::string(kBuiltinOrigin)), 200);
  const std::string response = engine_client.response();
  EXPECT_TRUE(response.starts_with("200 OK\nContent-Type: application/json")) << response;
  EXPECT_TRUE(response.ends_with("\n[]")) << response;
  ASSERT_EQ(call(app::command::kSetActiveSadhaks, std::string(kBuiltinOrigin), R"({"n":"x"})"),
            400);
  EXPECT_TRUE(engine_client.response().starts_with("400 Bad Request\n"));
}

// The built-in pages by path, whatever query follows; HTML carries the policy as a header.
TEST_F(ChannelRowsTest, BuiltInPagesAreServedWithThePolicyOnHtml) {
  const std::string policy =
      "Content-Security-Policy: " + host.app.config().content_security_policy;
  ASSERT_EQ(
      engine_client.resource(L"GET", wide_of(kBuiltinOrigin) + L"/index.html?go=/portal", L"", ""),
      200);
  std::string response = engine_client.response();
  EXPECT_TRUE(response.starts_with("200 OK\nContent-Type: text/html")) << response;
  EXPECT_NE(response.find("\r\n" + policy + "\n"), std::string::npos) << response;
  ASSERT_EQ(engine_client.resource(L"GET", wide_of(kBuiltinOrigin) + L"/app.js", L"", ""), 200);
  EXPECT_EQ(engine_client.response().find("Content-Security-Policy"), std::string::npos);
  EXPECT_EQ(
      engine_client.resource(L"GET", wide_of(kBuiltinOrigin) + L"/no-such-file.html", L"", ""),
      404);
  EXPECT_EQ(
      engine_client.resource(L"GET", wide_of(kBuiltinOrigin) + L"/icons/icon-32.png", L"", ""),
      404);
}

}  // namespace
}  // namespace quellora::platform::win32
