#pragma once
// What the sign-in tests share besides the fake host: a real loopback client, and readers for
// what the host handed to the system opener.

#include <chrono>
#include <cstdint>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "lib/sign_in.hpp"
#include "support/fake_host.hpp"
#include "support/loopback_client.hpp"
#include "url/form_urlencoded.hpp"
#include "url/url.hpp"

namespace quellora::testing {

using namespace std::chrono_literals;

inline const std::string kStart = site("/api.php?action=google_sign_in_start");

inline base::Result<base::Json> sign_in_begin(FakeHost& host, const std::string& start_url) {
  return app::google_sign_in_begin(host.app, host.state.sign_in, {{"startUrl", start_url}});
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

// Runs `client` (a call of the loopback client that waits for the listener's answer) on a
// thread of its own while this thread, the fake's UI thread, runs what is posted to it, as the
// event loop would: the listener answers the return only once the UI thread has taken it.
template <typename Client>
auto while_ui_runs(FakeHost& host, Client&& client) {
  auto answer = std::async(std::launch::async, std::forward<Client>(client));
  while (answer.wait_for(5ms) != std::future_status::ready) host.app.run_posted();
  return answer.get();
}

// One HTTP exchange with the listener on 127.0.0.1 (or another address): sends `request` and
// reads until the listener closes. Nothing when the connection is refused.
inline std::optional<std::string> http_exchange(FakeHost& host, std::uint16_t port,
                                                std::string_view request,
                                                std::string_view address = "127.0.0.1") {
  return while_ui_runs(host,
                       [&] { return LoopbackClient::get().exchange(port, request, address); });
}

inline bool accepts_connections(std::uint16_t port, std::string_view address = "127.0.0.1") {
  return LoopbackClient::get().accepts(port, address);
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

}  // namespace quellora::testing
