// The loopback listener, met by real TCP clients: which return completes the sign-in, what the
// browser and the main window get, and when the port closes.

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <cstring>

#include "lib/random_token.hpp"
#include "lib/sign_in_helpers.hpp"
#include "lib/sign_in_return.hpp"

namespace quellora::testing {
namespace {

const std::string kSuccess =
    "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: 113\r\n"
    "Cache-Control: no-store\r\nConnection: close\r\n\r\n<!doctype html><meta charset=\"utf-8\">"
    "<title>Quellora</title><p>You can close this tab and return to Quellora.</p>";
const std::string kNotFound =
    "HTTP/1.1 404 Not Found\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: 10\r\n"
    "Cache-Control: no-store\r\nConnection: close\r\n\r\nNot found.";

const std::string kCodeWithSlash = "4/0AbCd-Ef_GhIjKlMn";
const std::string kGoodCode = "0AbCd-Ef_GhIjKlMnOpQr";

struct Attempt {
  std::uint16_t port = 0;
  std::string challenge;
  std::string state;
};

Attempt begin(FakeHost& host) {
  const auto port = sign_in_begin(host, kStart);
  EXPECT_TRUE(port.has_value());
  const auto pairs = opened_pairs(host);
  return {static_cast<std::uint16_t>(port.value_or(0).get<int>()), pairs.at("dc"), pairs.at("ds")};
}

std::string return_request(std::string_view code, std::string_view state) {
  return "GET /google-return?code=" + std::string(code) + "&s=" + std::string(state) +
         " HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: test\r\n\r\n";
}

// The navigations the posted completion made, once the test has run the UI thread's tasks.
std::vector<std::string> window_calls(FakeHost& host) {
  host.app.run_posted();
  std::vector<std::string> calls;
  for (const std::string& call : host.app.calls())
    if (call.starts_with("main.")) calls.push_back(call);
  return calls;
}

// The verifier the window's completion carried, when the calls end in the completion of `code`.
std::optional<std::string> completed_verifier(const std::vector<std::string>& calls,
                                              std::string_view code = kGoodCode) {
  const std::string prefix =
      "main.navigate " +
      site("/api.php?action=google_sign_in_desktop&code=" + std::string(code) + "&verifier=");
  if (calls.empty() || !calls.back().starts_with(prefix)) return std::nullopt;
  return calls.back().substr(prefix.size());
}

TEST(Listener, AnswersAreByteExact) {
  EXPECT_EQ(app::success_answer(), kSuccess);
  EXPECT_EQ(app::not_found_answer(), kNotFound);
}

TEST(Listener, RightReturnCompletesOnceAndSendsTheWindowToTheSite) {
  FakeHost host;
  const Attempt attempt = begin(host);
  EXPECT_EQ(http_exchange(host, attempt.port, return_request(kGoodCode, attempt.state)), kSuccess);

  const auto calls = window_calls(host);
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0], "main.show");
  EXPECT_EQ(calls[1], "main.unminimize");
  EXPECT_EQ(calls[2], "main.set_focus");
  const std::string verifier = completed_verifier(calls).value_or("");
  EXPECT_EQ(verifier.size(), 43u) << calls[3];
  EXPECT_EQ(app::pkce_challenge(verifier), attempt.challenge);
  EXPECT_NE(verifier, attempt.state);

  // Completed: the listener is gone and the port with it.
  EXPECT_TRUE(closes_within(attempt.port, 1000ms));
  EXPECT_EQ(host.state.sign_in.running(), 0u);
}

TEST(Listener, CodeLengthAndAlphabetAreExact) {
  const std::pair<std::string, bool> cases[] = {
      {std::string(15, 'a'), false},  {std::string(16, 'a'), true},
      {std::string(128, 'Z'), true},  {std::string(129, 'Z'), false},
      {"abcdefghijklmno.", false},    {"abcdefghijklmno%2D", false},
      {"abcdefghijklmnop-_09", true}, {kCodeWithSlash, false},
      {"abcdefghijklmnop+", false},   {"", false},
  };
  for (const auto& [code, accepted] : cases) {
    SCOPED_TRACE(code);
    FakeHost host;
    const Attempt attempt = begin(host);
    EXPECT_EQ(http_exchange(host, attempt.port, return_request(code, attempt.state)),
              accepted ? kSuccess : kNotFound);
    EXPECT_EQ(window_calls(host).size(), accepted ? 4u : 0u);
  }
}

TEST(Listener, StrayRequestsGetNotFoundAndTheRightOneStillCompletes) {
  FakeHost host;
  const Attempt attempt = begin(host);
  std::string changed = attempt.state;
  changed[10] = changed[10] == 'A' ? 'B' : 'A';
  const std::string requests[] = {
      return_request(kGoodCode, changed),
      return_request(kGoodCode, attempt.state + "&x=1"),
      return_request(kGoodCode, attempt.state + "x"),
      return_request(kGoodCode, attempt.state.substr(1)),
      return_request(kGoodCode, ""),
      "POST /google-return?code=" + kGoodCode + "&s=" + attempt.state + " HTTP/1.1\r\n\r\n",
      "get /google-return?code=" + kGoodCode + "&s=" + attempt.state + " HTTP/1.1\r\n\r\n",
      "GET  /google-return?code=" + kGoodCode + "&s=" + attempt.state + " HTTP/1.1\r\n\r\n",
      "GET /google-return?s=" + attempt.state + "&code=" + kGoodCode + " HTTP/1.1\r\n\r\n",
      "GET /google-return?code=" + kGoodCode + "&s=" + attempt.state + "#x HTTP/1.1\r\n\r\n",
      "GET /google-return?code=" + kGoodCode + "%26s%3D" + attempt.state + " HTTP/1.1\r\n\r\n",
      "GET /favicon.ico HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n",
      "GET / HTTP/1.1\r\n\r\n",
      "\r\nGET /google-return?code=" + kGoodCode + "&s=" + attempt.state + " HTTP/1.1\r\n\r\n",
      std::string(4096, 'x'),
      std::string("GET /google-return?code=") + "\xff\xfe" + kGoodCode + "&s=" + attempt.state,
  };
  for (const std::string& request : requests)
    EXPECT_EQ(http_exchange(host, attempt.port, request), kNotFound) << request;
  for (int i = 0; i < 100; ++i)
    ASSERT_EQ(
        http_exchange(host, attempt.port, "GET /junk/" + std::to_string(i) + " HTTP/1.1\r\n\r\n"),
        kNotFound);
  EXPECT_EQ(window_calls(host), std::vector<std::string>{});

  // A bare line feed ends the request line as well as CR LF does, and nothing needs to follow
  // the target.
  EXPECT_EQ(http_exchange(
                host, attempt.port,
                "GET /google-return?code=" + kGoodCode + "&s=" + attempt.state + "\nHost: x\n\n"),
            kSuccess);
  EXPECT_EQ(window_calls(host).size(), 4u);
}

// A local client that connects and sends `sent`, maybe nothing, and waits.
int waiting_client(std::uint16_t port, std::string_view sent = {}) {
  const auto connection = LoopbackClient::get().open(port, sent);
  EXPECT_TRUE(connection.has_value());
  return connection.value_or(-1);
}

TEST(Listener, SilentClientIsAnsweredAfterFiveSecondsAndHoldsNothingUp) {
  FakeHost host;
  const Attempt attempt = begin(host);
  const auto start = std::chrono::steady_clock::now();
  const int silent = waiting_client(attempt.port);
  std::this_thread::sleep_for(300ms);
  // Others are served while the silent one waits.
  EXPECT_EQ(http_exchange(host, attempt.port, "GET /favicon.ico HTTP/1.1\r\n\r\n"), kNotFound);
  EXPECT_LE(std::chrono::steady_clock::now() - start, 2000ms);
  const std::string silent_answer = LoopbackClient::get().answer(silent);
  const auto held = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(silent_answer, kNotFound);
  EXPECT_GE(held, 4800ms);
  EXPECT_LE(held, 7000ms);
  EXPECT_EQ(http_exchange(host, attempt.port, return_request(kGoodCode, attempt.state)), kSuccess);
}

// Idle connections from any local user, fewer and far more than the listener keeps at once,
// and one that sends half a request line: the browser's return is still served at once, where
// one connection at a time with a five-second read would have kept it waiting for minutes.
TEST(Listener, ManyIdleClientsDoNotDelayTheBrowsersReturn) {
  for (const int idle : {64, 300}) {
    SCOPED_TRACE(idle);
    FakeHost host;
    const Attempt attempt = begin(host);
    std::vector<int> clients;
    for (int i = 0; i < idle; ++i) clients.push_back(waiting_client(attempt.port));
    const int slow = waiting_client(attempt.port, "GET /goo");
    std::this_thread::sleep_for(300ms);

    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(http_exchange(host, attempt.port, return_request(kGoodCode, attempt.state)),
              kSuccess);
    EXPECT_LE(std::chrono::steady_clock::now() - start, 2000ms);
    EXPECT_EQ(window_calls(host).size(), 4u);
    // Completed once: the port is closed and every idle client has been let go.
    EXPECT_TRUE(closes_within(attempt.port, 1000ms));
    for (const int client : clients) LoopbackClient::get().close(client);
    LoopbackClient::get().close(slow);
  }
}

TEST(Listener, NewerBeginRetiresTheOlderListener) {
  FakeHost host;
  const Attempt first = begin(host);
  const Attempt second = begin(host);
  EXPECT_NE(first.port, second.port);
  EXPECT_NE(first.state, second.state);
  EXPECT_NE(first.challenge, second.challenge);

  const auto closed = closes_within(first.port, 1000ms);
  ASSERT_TRUE(closed.has_value());
  // The idle pause is 200 ms; the bound leaves room for a loaded machine, and is still far
  // from the lifetime, which is what a missed retirement would wait for.
  EXPECT_LE(*closed, 700ms);

  // Only the newest attempt's state is good, and only at its own port.
  EXPECT_EQ(http_exchange(host, second.port, return_request(kGoodCode, first.state)), kNotFound);
  EXPECT_EQ(http_exchange(host, second.port, return_request(kGoodCode, second.state)), kSuccess);
  EXPECT_EQ(window_calls(host).size(), 4u);
}

// A browser opens its connection before it sends (a preconnect), so the return may come on a
// connection accepted just before a second click begins again. The retired listener takes
// nothing new, but what it holds is served as if the attempt lived: a stray request gets "not
// found", the return completes the older attempt, and a silent client still waits its five
// seconds, after which the listener ends.
TEST(Listener, ConnectionsHeldAtRetirementAreServedAsIfTheAttemptLived) {
  FakeHost host;
  const Attempt first = begin(host);
  const int preconnected = waiting_client(first.port);
  const int stray = waiting_client(first.port);
  std::this_thread::sleep_for(700ms);
  const Attempt second = begin(host);
  EXPECT_TRUE(closes_within(first.port, 1000ms));

  std::this_thread::sleep_for(400ms);
  ASSERT_TRUE(LoopbackClient::get().send(stray, "GET /favicon.ico HTTP/1.1\r\n\r\n"));
  EXPECT_EQ(LoopbackClient::get().answer(stray), kNotFound);
  ASSERT_TRUE(LoopbackClient::get().send(preconnected, return_request(kGoodCode, first.state)));
  EXPECT_EQ(while_ui_runs(host, [&] { return LoopbackClient::get().answer(preconnected); }),
            kSuccess);
  const auto verifier = completed_verifier(window_calls(host));
  ASSERT_TRUE(verifier);
  EXPECT_EQ(app::pkce_challenge(*verifier), first.challenge);
  LoopbackClient::get().close(preconnected);
  LoopbackClient::get().close(stray);

  const auto opened = std::chrono::steady_clock::now();
  const int silent = waiting_client(second.port);
  std::this_thread::sleep_for(300ms);
  const Attempt third = begin(host);
  EXPECT_TRUE(closes_within(second.port, 1000ms));
  EXPECT_EQ(LoopbackClient::get().answer(silent), kNotFound);
  EXPECT_GE(std::chrono::steady_clock::now() - opened, 4800ms);
  LoopbackClient::get().close(silent);
  // The second listener has ended with its last connection; the third waits on.
  const auto start = std::chrono::steady_clock::now();
  while (host.state.sign_in.running() > 1 && std::chrono::steady_clock::now() - start < 1s)
    std::this_thread::sleep_for(10ms);
  EXPECT_EQ(host.state.sign_in.running(), 1u);
  EXPECT_EQ(http_exchange(host, third.port, return_request(kGoodCode, third.state)), kSuccess);
}

TEST(Listener, RejectedBeginRetiresNothing) {
  FakeHost host;
  const Attempt attempt = begin(host);
  ASSERT_FALSE(
      sign_in_begin(host, "https://" + app::www_host() + "/api.php?action=google_sign_in_start"));
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(http_exchange(host, attempt.port, return_request(kGoodCode, attempt.state)), kSuccess);
}

TEST(Listener, ExpiresAfterItsLifetime) {
  FakeHost host({.sign_in_lifetime = 500ms});
  const Attempt attempt = begin(host);
  EXPECT_EQ(http_exchange(host, attempt.port, "GET /favicon.ico HTTP/1.1\r\n\r\n"), kNotFound);
  const auto closed = closes_within(attempt.port, 2000ms);
  ASSERT_TRUE(closed.has_value());
  EXPECT_EQ(host.state.sign_in.running(), 0u);
  EXPECT_EQ(window_calls(host), std::vector<std::string>{});
}

TEST(Listener, ListensOnlyOn127001) {
  FakeHost host;
  const Attempt attempt = begin(host);
  EXPECT_TRUE(accepts_connections(attempt.port, "127.0.0.1"));
  EXPECT_FALSE(accepts_connections(attempt.port, "127.0.0.2"));

  // Every listening socket on the port, IPv4 and IPv6, as the kernel lists them.
  char port_hex[8];
  std::snprintf(port_hex, sizeof port_hex, "%04X", attempt.port);
  EXPECT_EQ(LoopbackClient::get().listening(attempt.port),
            std::vector<std::string>{std::string("0100007F:") + port_hex});
}

TEST(Listener, BrowserThatCannotStartStillLeavesTheListenerWaiting) {
  FakeHost host;
  host.app.fake_opener().fail("open", "no default browser");
  const auto result = sign_in_begin(host, kStart);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message, "no default browser");
  const auto pairs = opened_pairs(host);
  std::uint16_t port = static_cast<std::uint16_t>(std::stoi(pairs.at("desktop")));
  EXPECT_EQ(http_exchange(host, port, return_request(kGoodCode, pairs.at("ds"))), kSuccess);
}

TEST(Listener, NoDescriptorLeftRejectsWithTheSystemsText) {
#ifdef _WIN32
  GTEST_SKIP() << "needs a descriptor limit (setrlimit), which Windows does not have";
#else
#ifdef __SANITIZE_ADDRESS__
  // The sanitizers' own checks open pipes to probe memory; with no descriptor left they report
  // every virtual call as a bad object. The plain build runs this test.
  GTEST_SKIP() << "needs free descriptors under the sanitizers";
#endif
  FakeHost host;
  // The lowest free descriptor becomes the limit, so the listener's socket cannot be made.
  const int lowest_free = ::dup(0);
  ASSERT_GE(lowest_free, 0);
  ::close(lowest_free);
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit tight = saved;
  tight.rlim_cur = static_cast<rlim_t>(lowest_free);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
  const auto result = sign_in_begin(host, kStart);
  ::setrlimit(RLIMIT_NOFILE, &saved);

  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message, std::strerror(EMFILE));
  EXPECT_EQ(host.app.calls(), std::vector<std::string>{});
  EXPECT_EQ(host.state.sign_in.running(), 0u);
#endif
}

TEST(Listener, WithoutAMainWindowTheBrowserIsStillAnswered) {
  FakeHost host({.setup = false});
  const Attempt attempt = begin(host);
  EXPECT_EQ(http_exchange(host, attempt.port, return_request(kGoodCode, attempt.state)), kSuccess);
  EXPECT_EQ(window_calls(host), std::vector<std::string>{});
}

TEST(Listener, FailingWindowOperationsDoNotStopTheNavigation) {
  FakeHost host;
  auto window = host.app.fake_window("main");
  window->fail("show");
  window->fail("unminimize");
  window->fail("set_focus");
  const Attempt attempt = begin(host);
  EXPECT_EQ(http_exchange(host, attempt.port, return_request(kGoodCode, attempt.state)), kSuccess);
  const auto calls = window_calls(host);
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_TRUE(calls[3].starts_with("main.navigate ")) << calls[3];
}

// The success page tells the browser that the program goes on with the sign-in, so it is sent
// only once the UI thread has carried the completion out. Here the UI thread runs nothing, as
// when the event loop has ended, and the program then stops its listeners: the browser is not
// told the sign-in went on, and the completion, should the UI thread reach it later, does
// nothing.
TEST(Listener, ReturnIsNotAnsweredSuccessUntilTheCompletionHasRun) {
  FakeHost host;
  const Attempt attempt = begin(host);
  auto answer = std::async(std::launch::async, [&] {
    return LoopbackClient::get().exchange(attempt.port, return_request(kGoodCode, attempt.state));
  });
  EXPECT_EQ(answer.wait_for(500ms), std::future_status::timeout);
  host.state.sign_in.stop_all();
  EXPECT_EQ(answer.get(), kNotFound);
  EXPECT_EQ(window_calls(host), std::vector<std::string>{});
}

TEST(Listener, StoppingEndsEveryListenerPromptly) {
  FakeHost host;
  const Attempt attempt = begin(host);
  // A client that sends nothing is being served while the program stops.
  const int silent = waiting_client(attempt.port);
  std::this_thread::sleep_for(300ms);
  const auto start = std::chrono::steady_clock::now();
  host.state.sign_in.stop_all();
  EXPECT_LE(std::chrono::steady_clock::now() - start, 1500ms);  // not the read's 5 s
  EXPECT_EQ(host.state.sign_in.running(), 0u);
  EXPECT_FALSE(accepts_connections(attempt.port));
  LoopbackClient::get().close(silent);
}

}  // namespace
}  // namespace quellora::testing
