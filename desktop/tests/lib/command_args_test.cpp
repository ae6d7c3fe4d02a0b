// Argument decoding of the host commands: which JSON each key accepts, and the error texts.

#include <gtest/gtest.h>

#include "support/fake_host.hpp"

namespace quellora::testing {
namespace {

using base::Json;

struct Case {
  const char* command;
  const char* args;
  const char* rejected_key;  // null when the call must succeed
};

// The JSON reader keeps "3.0" and "3e0" as floating point and "-1" as a signed integer, which
// is what the decoder tells apart.
const Case kCases[] = {
    {"set_active_sadhaks", R"({"n":0})", nullptr},
    {"set_active_sadhaks", R"({"n":4294967295})", nullptr},
    {"set_active_sadhaks", R"({"n":7,"m":"ignored"})", nullptr},
    {"set_active_sadhaks", R"({"n":4294967296})", "n"},
    {"set_active_sadhaks", R"({"n":-1})", "n"},
    {"set_active_sadhaks", R"({"n":3.0})", "n"},
    {"set_active_sadhaks", R"({"n":3e0})", "n"},
    {"set_active_sadhaks", R"({"n":12.5})", "n"},
    {"set_active_sadhaks", R"({"n":"12"})", "n"},
    {"set_active_sadhaks", R"({"n":true})", "n"},
    {"set_active_sadhaks", R"({"n":null})", "n"},
    {"set_active_sadhaks", R"({"N":1})", "n"},
    {"set_active_sadhaks", R"([1])", "n"},
    {"focus_shield", R"({"on":true})", nullptr},
    {"focus_shield", R"({"on":false})", nullptr},
    {"focus_shield", R"({"on":1})", "on"},
    {"focus_shield", R"({"on":"true"})", "on"},
    {"focus_shield", R"({"on":null})", "on"},
    {"focus_shield", R"({})", "on"},
    {"stash_offline_queue", R"({"sessions":[1,"x",null,{}]})", nullptr},
    {"stash_offline_queue", R"({"sessions":{}})", "sessions"},
    {"stash_offline_queue", R"({"sessions":"[]"})", "sessions"},
    {"stash_offline_queue", R"({})", "sessions"},
    {"take_offline_queue", R"({})", nullptr},
    {"take_offline_queue", R"({"ids":5})", nullptr},
    {"take_offline_queue", R"(null)", nullptr},
    {"ack_offline_queue", R"({"ids":[]})", nullptr},
    {"ack_offline_queue", R"({"ids":["a","b"]})", nullptr},
    {"ack_offline_queue", R"({"ids":["a",1]})", "ids"},
    {"ack_offline_queue", R"({"ids":"a"})", "ids"},
    {"ack_offline_queue", R"({"sessions":[]})", "ids"},
};

TEST(CommandArgs, AcceptsAndRejectsPerKey) {
  for (const Case& c : kCases) {
    FakeHost host;
    SCOPED_TRACE(std::string(c.command) + " " + c.args);
    const auto result = host.command(c.command, Json::parse(c.args));
    if (c.rejected_key == nullptr) {
      EXPECT_TRUE(result.has_value()) << result.error().message;
      continue;
    }
    ASSERT_FALSE(result.has_value());
    const std::string prefix =
        std::string("invalid args `") + c.rejected_key + "` for command `" + c.command + "`: ";
    EXPECT_TRUE(result.error().message.starts_with(prefix)) << result.error().message;
  }
}

TEST(CommandArgs, ErrorTextsNameTheExpectation) {
  FakeHost host;
  EXPECT_EQ(host.command("set_active_sadhaks", Json::parse(R"({"n":3.0})")).error().message,
            "invalid args `n` for command `set_active_sadhaks`: expected an unsigned 32-bit "
            "integer");
  EXPECT_EQ(host.command("focus_shield", Json::parse("{}")).error().message,
            "invalid args `on` for command `focus_shield`: missing required key on");
  EXPECT_EQ(host.command("ack_offline_queue", Json::parse(R"({"ids":[1]})")).error().message,
            "invalid args `ids` for command `ack_offline_queue`: expected an array of strings");
}

TEST(CommandArgs, RejectedCallsChangeNothing) {
  FakeHost host;
  ASSERT_TRUE(host.command("focus_shield", Json::parse(R"({"on":true})")));
  EXPECT_FALSE(host.command("focus_shield", Json::parse(R"({"on":0})")));
  EXPECT_TRUE(**host.state.shield.lock());

  EXPECT_FALSE(host.command("stash_offline_queue", Json::parse(R"({"sessions":5})")));
  EXPECT_FALSE(std::filesystem::exists(host.queue_file()));
}

TEST(CommandArgs, StringsThatAreNotUtf8AreRefusedBeforeTheyReachTheQueue) {
  // The channel's JSON reader never produces such strings; a caller inside the host could.
  FakeHost host;
  Json record = {{"client_session_uuid", "abcdefgh-1"}, {"note", "\xC3\x28"}};
  const auto result = host.command("stash_offline_queue", {{"sessions", Json::array({record})}});
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message,
            "invalid args `sessions` for command `stash_offline_queue`: strings must be UTF-8");
  EXPECT_TRUE((**host.state.queue.lock()).empty());
}

}  // namespace
}  // namespace quellora::testing
