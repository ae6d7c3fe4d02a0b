#pragma once
// The tests' HTTP server: `http_test_server.py` in a process of its own on the Linux side,
// serving the paths its usage lists on 127.0.0.1 until this test program ends.

#include <string>
#include <string_view>

#include "platform/os/loopback.hpp"

namespace quellora::testing {

class HttpTestServer {
 public:
  // The one server of this test program, started on first use.
  static HttpTestServer& get();

  std::string url(std::string_view path) const;
  // How many requests for `path` (without a query) the server has had.
  int requests(std::string_view path);

 private:
  HttpTestServer();
  std::string line();

  platform::os::Socket control_;
  std::string received_;
  std::string origin_;
};

}  // namespace quellora::testing
