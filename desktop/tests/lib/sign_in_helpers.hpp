#pragma once
// What the sign-in tests share besides the fake host: real loopback clients, and readers for
// what the host handed to the system opener.

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "lib/sign_in.hpp"
#include "support/fake_host.hpp"
#include "url/form_urlencoded.hpp"
#include "url/url.hpp"

namespace quellora::testing {

using namespace std::chrono_literals;

inline const std::string kStart = site("/api.php?action=google_sign_in_start");

inline base::Result<base::Json> sign_in_begin(FakeHost& host, const std::string& start_url) {
  return app::google_sign_in_begin(host.app, {{"startUrl", start_url}});
}

// The last address the host handed to the system opener, and the pairs of its query.
inline std::string opened_address(const FakeHost& host) {
  std::string last;
  for (const std::string& call : host.app.calls())
    if (call.starts_with("opener.open ")) last = call.substr(12);
  return last;
}
inline std::map<std::string, std::string> opened_pairs(const FakeHost& host) {
  std::map<std::string, std::string> pairs;
  const auto parsed = url::parse(opened_address(host));
  if (parsed)
    for (auto& [name, value] : url::parse_form_urlencoded(parsed->query().value_or("")))
      pairs[name] = value;
  return pairs;
}

// One HTTP exchange with the listener on 127.0.0.1 (or another address): sends `request` and
// reads until the listener closes. Nothing when the connection is refused.
inline std::optional<std::string> http_exchange(std::uint16_t port, std::string_view request,
                                                const char* address = "127.0.0.1") {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::nullopt;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  ::inet_pton(AF_INET, address, &to.sin_addr);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
    ::close(fd);
    return std::nullopt;
  }
  if (!request.empty()) (void)::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  std::string answer;
  char buffer[4096];
  pollfd ready{.fd = fd, .events = POLLIN, .revents = 0};
  while (::poll(&ready, 1, 10'000) > 0) {
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    if (got <= 0) break;
    answer.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return answer;
}

inline bool accepts_connections(std::uint16_t port, const char* address = "127.0.0.1") {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  ::inet_pton(AF_INET, address, &to.sin_addr);
  const bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0;
  ::close(fd);
  return connected;
}

// Waits up to `limit` for the port to stop accepting connections; returns how long it took.
inline std::optional<std::chrono::milliseconds> closes_within(std::uint16_t port,
                                                              std::chrono::milliseconds limit) {
  const auto start = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - start < limit) {
    if (!accepts_connections(port))
      return std::chrono::duration_cast<std::chrono::milliseconds>(
          std::chrono::steady_clock::now() - start);
    std::this_thread::sleep_for(10ms);
  }
  return std::nullopt;
}

// How many sockets this process holds open.
inline std::size_t open_sockets() {
  std::size_t count = 0;
  DIR* dir = ::opendir("/proc/self/fd");
  while (dirent* entry = ::readdir(dir)) {
    char target[64] = {};
    const std::string link = std::string("/proc/self/fd/") + entry->d_name;
    if (::readlink(link.c_str(), target, sizeof target - 1) > 0 &&
        std::string_view(target).starts_with("socket:"))
      ++count;
  }
  ::closedir(dir);
  return count;
}

}  // namespace quellora::testing
