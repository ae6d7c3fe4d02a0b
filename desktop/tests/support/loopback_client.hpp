#pragma once
// The tests' client of a loopback listener: `loopback_client.py` in a process of its own on
// the Linux side, so that under Wine the listener meets a real Linux client, as it would meet
// the browser outside the program. The client connects back to a control port of this program
// (opened through the same portable interface as the listener under test), and every method
// is one command to it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/loopback.hpp"

namespace quellora::testing {

class LoopbackClient {
 public:
  // The one client of this test program, started on first use.
  static LoopbackClient& get();

  // Sends `request` to the listener at `address`:`port` and reads until it closes the
  // connection. Nothing when the connection is refused.
  std::optional<std::string> exchange(std::uint16_t port, std::string_view request,
                                      std::string_view address = "127.0.0.1");
  bool accepts(std::uint16_t port, std::string_view address = "127.0.0.1");

  // A connection kept open after sending `sent` (maybe nothing); nothing when refused.
  std::optional<int> open(std::uint16_t port, std::string_view sent = {});
  // Sends `bytes` on the kept connection; false when the listener has gone.
  bool send(int connection, std::string_view bytes);
  // Reads the kept connection until the listener closes it.
  std::string answer(int connection);
  void close(int connection);

  // The local addresses of every listening TCP socket on `port`, IPv4 and IPv6, as the kernel
  // lists them ("0100007F:1F90" for 127.0.0.1:8080).
  std::vector<std::string> listening(std::uint16_t port);

 private:
  LoopbackClient();
  std::string call(const std::string& command);

  platform::os::Socket control_;
  std::string received_;
};

}  // namespace quellora::testing
