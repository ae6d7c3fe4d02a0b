// Who may call which host command: the grants the command table and the configuration make,
// through the command channel as the pages reach it.

#include <gtest/gtest.h>

#include <optional>

#include "build_config.hpp"
#include "lib/command_names.hpp"
#include "lib/command_table.hpp"
#include "lib/config.hpp"
#include "platform/channel.hpp"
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
    const platform::ChannelRequest request{std::move(method), platform::channel_address(command),
                                           std::move(origin), std::move(window)};
    const platform::BodyReader reader = [&body](char* buffer, std::size_t size) {
      const std::size_t n = body.copy(buffer, size);
      body.erase(0, n);
      return n;
    };
    const bool ok = platform::answer_command(host.app, table, request, reader).status == 200;
    // A refused call never reaches a command.
    EXPECT_EQ(reached.size(), ok ? 1u : 0u) << command;
    return ok;
  }

  FakeHost host{{.setup = false}};
  platform::CommandTable table;
  std::vector<std::string> reached;
};

TEST(CommandTable, BuiltinPagesMayCallEveryCommandSitePagesOnlyThoseOpenToThem) {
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

TEST(CommandTable, EveryOtherOriginAndWindowGetsNothing) {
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

TEST(CommandTable, TestEchoExistsOnlyInTestBuildsAndOnlyForTheBuiltinPage) {
  FakeHost host_app({.setup = false});
  const platform::CommandTable& table = host_app.app.definition().commands;
  const auto call = [&](const std::string& origin) {
    return host_app.app.invoke("test_echo", origin, R"({"b":[1],"a":"x"})");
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

TEST(CommandTable, TheHostTableServesEveryGrantedCommand) {
  FakeHost host;
  const platform::CommandTable& table = host.app.definition().commands;
  for (const platform::Grant& grant : app::app_config().grants)
    for (const std::string& name : grant.commands)
      EXPECT_TRUE(table.contains(name)) << grant.name << ": " << name;
}

}  // namespace
}  // namespace quellora::testing
