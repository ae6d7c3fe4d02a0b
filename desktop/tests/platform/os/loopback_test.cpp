// The loopback listener of platform/os with a real client from outside the program: where it
// listens, one exchange from newcomer to close, and a peer that has gone.

#include "platform/os/loopback.hpp"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "support/loopback_client.hpp"

namespace quellora::testing {
namespace {

using namespace std::chrono_literals;
namespace os = platform::os;

os::LoopbackListener open_listener() {
  auto listener = os::open_loopback_listener();
  EXPECT_TRUE(listener.has_value()) << listener.error().message;
  return listener ? std::move(*listener) : os::LoopbackListener{};
}

// Waits for something to read on `socket`, for at most ten seconds.
bool readable(const os::Socket& socket) {
  os::ReadableSet set;
  set.add(socket);
  return set.wait(10s) && set.readable(0);
}

// The connection a client has just opened, as the listener takes it.
os::Socket take_connection(const os::LoopbackListener& listener) {
  EXPECT_TRUE(readable(listener.socket));
  os::Socket connection = os::accept_connection(listener.socket).value_or(os::Socket());
  EXPECT_TRUE(connection);
  return connection;
}

TEST(Loopback, ListensOn127001OnlyAtAPortOfItsOwnUntilClosed) {
  os::LoopbackListener first = open_listener();
  const os::LoopbackListener second = open_listener();
  ASSERT_NE(first.port, 0);
  EXPECT_NE(first.port, second.port);
  LoopbackClient& client = LoopbackClient::get();
  EXPECT_TRUE(client.accepts(first.port, "127.0.0.1"));
  EXPECT_FALSE(client.accepts(first.port, "127.0.0.2"));
  char port_hex[8];
  std::snprintf(port_hex, sizeof port_hex, "%04X", first.port);
  EXPECT_EQ(client.listening(first.port),
            std::vector<std::string>{std::string("0100007F:") + port_hex});

  first.socket.close();
  EXPECT_FALSE(client.accepts(first.port));
  EXPECT_TRUE(client.accepts(second.port));
}

TEST(Loopback, OneExchangeFromNewcomerToClose) {
  const os::LoopbackListener listener = open_listener();
  // Nothing waiting: no connection, and a short wait ends empty.
  const auto none = os::accept_connection(listener.socket);
  ASSERT_TRUE(none.has_value()) << none.error().message;
  EXPECT_FALSE(*none);
  os::ReadableSet idle;
  idle.add(listener.socket);
  EXPECT_FALSE(idle.wait(50ms));
  EXPECT_FALSE(idle.readable(0));

  LoopbackClient& client = LoopbackClient::get();
  const auto sent = client.open(listener.port, "ping");
  ASSERT_TRUE(sent.has_value());
  os::Socket connection = take_connection(listener);
  ASSERT_TRUE(readable(connection));
  std::array<char, 16> buffer{};
  const auto got = os::receive(connection, buffer);
  ASSERT_TRUE(got.has_value()) << got.error().message;
  EXPECT_EQ(std::string(buffer.data(), *got), "ping");
  ASSERT_TRUE(os::send_all(connection, "pong").has_value());
  connection.close();
  EXPECT_EQ(client.answer(*sent), "pong");

  // The client's end of the stream reads as nothing.
  const auto quiet = client.open(listener.port);
  ASSERT_TRUE(quiet.has_value());
  const os::Socket second = take_connection(listener);
  client.close(*quiet);
  ASSERT_TRUE(readable(second));
  EXPECT_EQ(os::receive(second, buffer).value_or(1), 0u);
}

// Writing to a peer that has gone fails and returns: on Linux it would otherwise raise SIGPIPE
// and end the program.
TEST(Loopback, SendingToAPeerThatHasGoneFails) {
  const os::LoopbackListener listener = open_listener();
  LoopbackClient& client = LoopbackClient::get();
  const auto gone = client.open(listener.port);
  ASSERT_TRUE(gone.has_value());
  const os::Socket connection = take_connection(listener);
  client.close(*gone);
  // The first send after the peer's close may still be taken; the peer's reset fails a later one.
  bool failed = false;
  for (int i = 0; i < 100 && !failed; ++i) {
    failed = !os::send_all(connection, "answer").has_value();
    if (!failed) std::this_thread::sleep_for(10ms);
  }
  EXPECT_TRUE(failed);
}

}  // namespace
}  // namespace quellora::testing
