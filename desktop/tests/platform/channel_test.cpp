#include "platform/channel.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/fake/fake_application.hpp"
#include "platform/invoke_gate.hpp"
#include "platform/origins.hpp"

namespace quellora::testing {
namespace {

using platform::ChannelAnswer;
using platform::ChannelRequest;

constexpr std::string_view kPolicy = "default-src 'self'";
const std::string kBuiltin(platform::kBuiltinOrigin);
const std::string kIpc(platform::kIpcOrigin);

std::optional<std::string> header(const ChannelAnswer& answer, std::string_view name) {
  for (const auto& [key, value] : answer.headers)
    if (key == name) return value;
  return std::nullopt;
}

// A small application of its own: two assets and an icon, one command granted to the
// built-in origin in window "main".
struct Channel {
  Channel() : app(definition(), std::make_shared<platform::fake::CallLog>(), std::nullopt) {}

  static platform::AppDefinition definition() {
    platform::AppDefinition d;
    d.config.content_security_policy = kPolicy;
    d.config.grants.push_back({"builtin", {"main"}, kBuiltin, {"echo", "fails", "two words"}});
    d.commands["echo"] = [](platform::Application&, const base::Json& args) {
      return base::Result<base::Json>(args);
    };
    d.commands["fails"] = [](platform::Application&, const base::Json&) {
      return base::Result<base::Json>(base::fail("the command's own text"));
    };
    d.commands["two words"] = [](platform::Application&, const base::Json&) {
      return base::Result<base::Json>(2);
    };
    d.assets = [](std::string_view path) -> std::optional<platform::Asset> {
      if (path == "index.html") return platform::Asset{"text/html; charset=utf-8", "<p>home"};
      if (path == "app.js") return platform::Asset{"text/javascript", "1;"};
      if (path == "icons/icon-32.png") return platform::Asset{"image/png", "png"};
      return std::nullopt;
    };
    return d;
  }

  ChannelAnswer asset(std::string address) {
    return platform::answer_asset(app.config(), app.definition().assets,
                                  {"GET", std::move(address), std::nullopt, "main"});
  }

  // A call whose body is handed over in pieces; counts how often the channel asked for more.
  ChannelAnswer call(std::string address, std::string body = "{}",
                     std::optional<std::string> origin = kBuiltin, std::string method = "POST") {
    reads = 0;
    left = body.size();
    const platform::BodyReader reader = [&](char* buffer, std::size_t size) {
      ++reads;
      const std::size_t n = std::min({size, body.size(), std::size_t{1000}});
      std::copy_n(body.data(), n, buffer);
      body.erase(0, n);
      left = body.size();
      return n;
    };
    return platform::answer_command(
        app, app.definition().commands,
        {std::move(method), std::move(address), std::move(origin), "main"}, reader);
  }

  platform::fake::FakeApplication app;
  int reads = 0;
  std::size_t left = 0;
};

TEST(Channel, ServesAssetsByPathOnTheBuiltinOriginOnlyAndPutsThePolicyOnHtmlAlone) {
  struct Case {
    std::string address;
    unsigned status;
    std::string body;
  };
  const Case cases[] = {
      {kBuiltin + "/index.html", 200, "<p>home"},
      {kBuiltin + "/", 200, "<p>home"},  // a bare origin means its index
      {kBuiltin, 200, "<p>home"},
      {kBuiltin + "/app.js?v=3#top", 200, "1;"},  // any query, any fragment
      {kBuiltin + "/missing.js", 404, "not found"},
      {kBuiltin + "/icons/icon-32.png", 404, "not found"},  // the host's own images
      {kBuiltin + "/vendor/../icons/icon-32.png", 404, "not found"},
      {kBuiltin + "//icons/icon-32.png", 404, "not found"},
      {kBuiltin + "/icons%2Ficon-32.png", 404, "not found"},
      {"quellora://evil.example/index.html", 404, "not found"},
      {kBuiltin + ":8080/index.html", 404, "not found"},
      {kIpc + "/index.html", 404, "not found"},
      {"https://localhost/index.html", 404, "not found"},
      {"not an address", 404, "not found"},
  };
  Channel channel;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    const ChannelAnswer answer = channel.asset(c.address);
    EXPECT_EQ(answer.status, c.status);
    EXPECT_EQ(answer.body, c.body);
    const bool html = answer.content_type.starts_with("text/html");
    EXPECT_EQ(header(answer, "Content-Security-Policy"),
              html ? std::optional<std::string>(kPolicy) : std::nullopt);
  }
  EXPECT_EQ(channel.asset(kBuiltin + "/app.js").content_type, "text/javascript");
  EXPECT_EQ(channel.asset(kBuiltin + "/nothing").content_type, "text/plain; charset=utf-8");
}

TEST(Channel, AnAdmittedCallAnswersJsonToItsOwnOriginOnlyAndUncached) {
  Channel channel;
  const ChannelAnswer answer = channel.call(kIpc + "/echo", R"({"b":1,"a":[true]})");
  EXPECT_EQ(answer.status, 200u);
  EXPECT_EQ(answer.content_type, "application/json");
  EXPECT_EQ(answer.body, R"({"a":[true],"b":1})");
  EXPECT_EQ(header(answer, "Access-Control-Allow-Origin"), kBuiltin);
  EXPECT_EQ(header(answer, "Vary"), "Origin");
  EXPECT_EQ(header(answer, "Cache-Control"), "no-store");
  // The command is the path unescaped, whatever query follows.
  EXPECT_EQ(channel.call(kIpc + "/two%20words?x=1").body, "2");
  EXPECT_EQ(channel.call(kIpc + "//echo", "[1]").body, "[1]");
  // An empty body is an empty argument object.
  EXPECT_EQ(channel.call(kIpc + "/echo", "").body, "{}");
  // The address a page's script posts a name to leads back to that name.
  EXPECT_EQ(platform::channel_address("two words"), kIpc + "/two%20words");
  EXPECT_EQ(channel.call(platform::channel_address("two words")).body, "2");
  EXPECT_EQ(channel.call(platform::channel_address("a/b?c")).body,
            "a/b?c not allowed on this page");
}

TEST(Channel, ARefusedCallIsDecidedBeforeItsBodyIsRead) {
  struct Case {
    std::string address;
    std::optional<std::string> origin;
    std::string method;
    std::string error;
  };
  const Case cases[] = {
      {"ipc://evil.example/echo", kBuiltin, "POST",
       "the host refuses requests that are not page calls"},
      {kIpc + ":1/echo", kBuiltin, "POST", "the host refuses requests that are not page calls"},
      {kBuiltin + "/echo", kBuiltin, "POST", "the host refuses requests that are not page calls"},
      {"nonsense", kBuiltin, "POST", "the host refuses requests that are not page calls"},
      {kIpc + "/echo", std::nullopt, "POST", "the host refuses requests that are not page calls"},
      {kIpc + "/echo", kBuiltin, "GET", "the host refuses requests that are not page calls"},
      {kIpc + "/echo", "https://evil.example", "POST", "echo not allowed on this page"},
      {kIpc + "/Echo", kBuiltin, "POST", "Echo not allowed on this page"},
  };
  Channel channel;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    const ChannelAnswer answer =
        channel.call(c.address, std::string(5000, ' '), c.origin, c.method);
    EXPECT_EQ(answer.status, 400u);
    EXPECT_EQ(answer.content_type, "text/plain; charset=utf-8");
    EXPECT_EQ(answer.body, c.error);
    EXPECT_EQ(channel.reads, 0);
    EXPECT_EQ(header(answer, "Access-Control-Allow-Origin"), c.origin);
    EXPECT_EQ(header(answer, "Cache-Control"), "no-store");
  }
}

TEST(Channel, ABodyOverTheLimitIsReadToItsEndButNeverHeldAndRefused) {
  Channel channel;
  const std::string big = "[" + std::string(platform::kMaxInvokeBody * 3, ' ') + "]";
  const ChannelAnswer answer = channel.call(kIpc + "/echo", big);
  EXPECT_EQ(answer.status, 400u);
  EXPECT_EQ(answer.body, "invalid arguments for command echo: too large");
  EXPECT_EQ(channel.left, 0u);  // the engine sees its body consumed
  // Exactly at the limit it still passes.
  const std::string fits = "[" + std::string(platform::kMaxInvokeBody - 2, ' ') + "]";
  EXPECT_EQ(channel.call(kIpc + "/echo", fits).status, 200u);
}

TEST(Channel, ACommandsFailureIsItsTextAndABuildFailureIsAPlain500) {
  Channel channel;
  const ChannelAnswer failed = channel.call(kIpc + "/fails");
  EXPECT_EQ(failed.status, 400u);
  EXPECT_EQ(failed.body, "the command's own text");
  EXPECT_EQ(channel.call(kIpc + "/echo", "{not json").body,
            "invalid arguments for command echo: not JSON");
  const ChannelAnswer internal = platform::internal_error_answer();
  EXPECT_EQ(internal.status, 500u);
  EXPECT_EQ(internal.body, "internal error");
}

}  // namespace
}  // namespace quellora::testing
