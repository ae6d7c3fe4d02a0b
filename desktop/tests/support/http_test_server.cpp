/*
 * Starts the Python HTTP server as a separate process and steers it over a loopback control
 * connection, which that process opens back to this program. Its first line there gives the HTTP
 * port, from which the origin for test addresses is built. Later request counts use the same
 * connection, one line out and one line back, so calls must not overlap.
 */
#include "support/http_test_server.hpp"

#include <array>
#include <chrono>
#include <stdexcept>

#include "support/linux_python.hpp"

namespace quellora::testing {

namespace {

using namespace std::chrono_literals;

// Python starts in well under a second; under Wine on a loaded machine it may take longer.
constexpr auto kLimit = 30s;

}  // namespace

HttpTestServer& HttpTestServer::get() {
  // Built on the first call only; if the constructor throws, the next call tries again.
  static HttpTestServer server;
  return server;
}

HttpTestServer::HttpTestServer() {
  auto opened = platform::os::open_loopback_listener();
  if (!opened) throw std::runtime_error(opened.error().message);
  const platform::os::LoopbackListener control = std::move(*opened);
  start_linux_python(QUELLORA_HTTP_TEST_SERVER, std::to_string(control.port));
  platform::os::ReadableSet newcomer;
  newcomer.add(control.socket);
  if (!newcomer.wait(kLimit)) throw std::runtime_error("the HTTP test server never called");
  // A failed accept becomes an empty socket, which the next check reports.
  control_ = platform::os::accept_connection(control.socket).value_or(platform::os::Socket());
  if (!control_) throw std::runtime_error("the HTTP test server went away");
  const std::string port = line();
  if (!port.starts_with("port ")) throw std::runtime_error("the HTTP test server said " + port);
  origin_ = "http://127.0.0.1:" + port.substr(5);
}

std::string HttpTestServer::line() {
  platform::os::ReadableSet reply;
  reply.add(control_);
  std::size_t end = 0;
  // One read may end mid-line or run past it, so the surplus stays in received_ for the next call.
  while ((end = received_.find('\n')) == std::string::npos) {
    std::array<char, 4096> buffer{};
    if (!reply.wait(kLimit)) throw std::runtime_error("the HTTP test server is silent");
    const auto got = platform::os::receive(control_, buffer);
    if (!got || *got == 0) throw std::runtime_error("the HTTP test server is gone");
    received_.append(buffer.data(), *got);
  }
  std::string text = received_.substr(0, end);
  received_.erase(0, end + 1);
  return text;
}

std::string HttpTestServer::url(std::string_view path) const { return origin_ + std::string(path); }

int HttpTestServer::requests(std::string_view path) {
  if (!platform::os::send_all(control_, "count " + std::string(path) + "\n"))
    throw std::runtime_error("the HTTP test server is gone");
  const std::string reply = line();
  // Skips six characters, the length of "count ", to reach the number; stoi throws if no digits
  // follow.
  return std::stoi(reply.substr(6));
}

}  // namespace quellora::testing
