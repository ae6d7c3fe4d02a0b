#include <gtest/gtest.h>

#include <optional>

#include "build_config.hpp"
#include "lib/command_names.hpp"
#include "lib/command_table.hpp"
#include "lib/config.hpp"
#include "platform/invoke_gate.hpp"
#include "support/fake_host.hpp"

namespace quellora::testing {
namespace {

using app::Callers;
namespace command = app::command;

std::vector<std::string> every_command() {
  std::vector<std::string> names;
  for (const app::HostCommand& entry : app::host_command_list()) names.emplace_back(entry.name);
  return names;
}

// Stand-ins for every host command that only note that they were reached: this is about who
// gets through the gate, not what the commands do.
struct Gate {
  Gate() {
    for (const std::string& name : every_command())
      table[name] = [this, name](platform::Application&, const base::Json&) {
        reached.push_back(name);
        return base::Result<base::Json>(nullptr);
      };
  }
  bool call(const std::string& command, std::optional<std::string> origin,
            std::string method = "POST", std::string window = "main", std::string body = "{}") {
    reached.clear();
    const platform::InvokeRequest request{std::move(method), std::move(origin), std::move(window),
                                          command, std::move(body)};
    const bool ok = platform::invoke(host.app, table, request).has_value();
    // A refused call never reaches a command.
    EXPECT_EQ(reached.size(), ok ? 1u : 0u) << command;
    return ok;
  }

  FakeHost host{{.setup = false}};
  platform::CommandTable table;
  std::vector<std::string> reached;
};

TEST(Permissions, BuiltinPagesMayCallEveryCommandSitePagesOnlyThoseOpenToThem) {
  Gate gate;
  for (const app::HostCommand& entry : app::host_command_list()) {
    const std::string name(entry.name);
    SCOPED_TRACE(name);
    EXPECT_TRUE(gate.call(name, "quellora://localhost"));
    EXPECT_EQ(gate.call(name, site()), entry.callers == Callers::builtin_and_site);
  }
  // Sittings are kept only by the built-in page, and the echo is for tests.
  for (const app::HostCommand& entry : app::host_command_list())
    if (entry.name == command::kStashOfflineQueue || entry.name == command::kTestEcho) {
      EXPECT_EQ(entry.callers, Callers::builtin_only) << entry.name;
    }
  EXPECT_FALSE(gate.call(std::string(command::kStashOfflineQueue), site()));
}

TEST(Permissions, EveryOtherOriginAndWindowGetsNothing) {
  const std::string host(app::site_host());
  const std::pair<std::string, std::string> callers[] = {
      {www(), "main"},
      {"http://" + host, "main"},
      {"https://" + host + ":1", "main"},  // another port than the site's
      {site("/"), "main"},                 // not an origin
      {"https://" + host + ".evil.example", "main"},
      {"http://localhost", "main"},
      {"ipc://localhost", "main"},
      {"null", "main"},
      {"quellora://localhost", "other"},
      {site(), "other"},
      {site(), ""},
  };
  Gate gate;
  for (const auto& [origin, window] : callers)
    for (const std::string& name : every_command())
      EXPECT_FALSE(gate.call(name, origin, "POST", window)) << origin << " in " << window;
}

TEST(Permissions, OnlyAPostWithAnOriginIsAPageCall) {
  Gate gate;
  EXPECT_FALSE(gate.call("take_offline_queue", std::nullopt));
  EXPECT_FALSE(gate.call("take_offline_queue", ""));
  for (const char* method : {"GET", "HEAD", "OPTIONS", "PUT", "post"})
    EXPECT_FALSE(gate.call("take_offline_queue", "quellora://localhost", method)) << method;
}

TEST(Permissions, UnknownNamesAndBadBodiesAreRejectedBeforeAnyCommand) {
  Gate gate;
  for (const char* name : {"Take_Offline_Queue", "take-offline-queue", "allow-take-offline-queue",
                           "open_url", "notify", "register_hotkey", "plugin:opener|open_url", ""})
    EXPECT_FALSE(gate.call(name, "quellora://localhost")) << name;
  EXPECT_FALSE(gate.call("focus_shield", "quellora://localhost", "POST", "main", "{not json"));
}

TEST(Permissions, BodiesTooLargeOrTooDeepAreRefusedWithAClearText) {
  FakeHost host_app({.setup = false});
  const platform::CommandTable& table = host_app.app.definition().commands;
  const auto call = [&](std::string body) {
    return platform::invoke(host_app.app, table,
                            {"POST", "quellora://localhost", "main", "stash_offline_queue", body});
  };
  const std::string deep =
      R"({"sessions":)" + std::string(100000, '[') + std::string(100000, ']') + "}";
  EXPECT_EQ(call(deep).error().message,
            "invalid arguments for command stash_offline_queue: nested too deeply");
  const std::string big =
      R"({"sessions":[],"pad":")" + std::string(platform::kMaxInvokeBody, 'x') + R"("})";
  EXPECT_EQ(call(big).error().message,
            "invalid arguments for command stash_offline_queue: too large");
  // Brackets inside strings are text, not nesting: this body reaches the command.
  const std::string quoted = R"({"sessions":[")" + std::string(1000, '[') + R"("]})";
  const auto reached = call(quoted);
  EXPECT_TRUE(reached || reached.error().message.find("arguments") == std::string::npos);
}

TEST(Permissions, TestEchoExistsOnlyInTestBuildsAndOnlyForTheBuiltinPage) {
  FakeHost host_app({.setup = false});
  const platform::CommandTable& table = host_app.app.definition().commands;
  const auto call = [&](const std::string& origin) {
    return platform::invoke(host_app.app, table,
                            {"POST", origin, "main", "test_echo", R"({"b":[1],"a":"x"})"});
  };
  if (app::build::kTestCommands) {
    const auto echoed = call("quellora://localhost");
    ASSERT_TRUE(echoed.has_value()) << echoed.error().message;
    EXPECT_EQ(echoed->dump(), R"({"a":"x","b":[1]})");
    EXPECT_FALSE(call(site()).has_value());
  } else {
    EXPECT_FALSE(table.contains("test_echo"));
    EXPECT_FALSE(call("quellora://localhost").has_value());
  }
}

TEST(Permissions, TheHostTableServesEveryGrantedCommand) {
  FakeHost host;
  const platform::CommandTable& table = host.app.definition().commands;
  for (const platform::Grant& grant : app::app_config().grants)
    for (const std::string& name : grant.commands)
      EXPECT_TRUE(table.contains(name)) << grant.name << ": " << name;
}

}  // namespace
}  // namespace quellora::testing
