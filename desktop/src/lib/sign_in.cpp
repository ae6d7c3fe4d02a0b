#include "lib/sign_in.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <string.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "lib/command_args.hpp"
#include "lib/command_names.hpp"
#include "lib/main_window.hpp"
#include "lib/managed_state.hpp"
#include "lib/random_token.hpp"
#include "lib/sign_in_address.hpp"
#include "lib/sign_in_return.hpp"
#include "lib/unique_fd.hpp"

namespace quellora::app {

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kIdlePause = 200ms;
constexpr auto kReadTimeout = 5000ms;
constexpr std::size_t kReadLimit = 2048;

base::Error os_error(int code) { return base::Error{std::string(::strerror(code))}; }

// A secret that is wiped from memory when it is forgotten.
class Secret {
 public:
  explicit Secret(std::string text) : text_(std::move(text)) {}
  Secret(Secret&&) noexcept = default;
  Secret& operator=(Secret&&) = delete;
  Secret(const Secret&) = delete;
  Secret& operator=(const Secret&) = delete;
  ~Secret() { ::explicit_bzero(text_.data(), text_.size()); }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// One attempt: everything its listener thread owns.
struct Attempt {
  UniqueFd socket;
  std::uint16_t port = 0;
  Secret verifier;
  Secret state;
  std::uint64_t generation = 0;
};

struct LoopbackListener {
  UniqueFd socket;
  std::uint16_t port = 0;
};

// A listening TCP socket on 127.0.0.1 with a port the system picks, non-blocking. Not inherited
// by the browser the opener starts, so the port closes with the listener.
base::Result<LoopbackListener> open_loopback_listener() {
  UniqueFd socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!socket) return std::unexpected(os_error(errno));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = 0;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(socket.get(), SOMAXCONN) != 0)
    return std::unexpected(os_error(errno));
  const int flags = ::fcntl(socket.get(), F_GETFL);
  if (flags < 0 || ::fcntl(socket.get(), F_SETFL, flags | O_NONBLOCK) != 0)
    return std::unexpected(os_error(errno));
  socklen_t length = sizeof address;
  if (::getsockname(socket.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
    return std::unexpected(os_error(errno));
  return LoopbackListener{std::move(socket), ntohs(address.sin_port)};
}

// How long one pass of the listener may wait: at most the idle pause, so that retirement,
// expiry and stopping are noticed promptly, and never past `until`.
int poll_timeout_ms(Clock::time_point until) {
  const auto capped = std::clamp<Clock::duration>(until - Clock::now(), 0ms, kIdlePause);
  return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(capped).count());
}

// Writes the whole answer; a failure (the client went away, or its buffer is full) is ignored
// and never raises SIGPIPE. The answers are far smaller than a fresh connection's send buffer.
void send_answer(int connection, const std::string& answer) {
  std::size_t sent = 0;
  while (sent < answer.size()) {
    const ssize_t n =
        ::send(connection, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    sent += static_cast<std::size_t>(n);
  }
}

// On the UI thread: bring the main window forward and let the site finish the sign-in in it.
// Every window operation may fail; the next one still runs.
void complete_in_main_window(platform::Application& app, const std::string& address) {
  const platform::WindowPtr window = find_main_window(app);
  if (!window) return;
  (void)window->show();
  (void)window->unminimize();
  (void)window->set_focus();
  (void)window->navigate(address);
}

// A connection accepted but not yet answered, and when it is given up if it sends nothing.
struct Waiting {
  UniqueFd connection;
  Clock::time_point give_up;
};

// The connections of one attempt, served side by side: a client that connects and sends
// nothing, or sends slowly, waits on its own and never holds up the browser's return. At most
// kMostWaiting are kept; when more arrive the oldest is answered first, so local clients that
// flood the port cannot use up the program's descriptors either.
class Connections {
 public:
  // Takes every connection the listening socket has waiting. False when the system refuses
  // one for a reason other than "none left" (out of descriptors, say).
  bool accept_all(int listener) {
    while (true) {
      UniqueFd connection(::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
      if (!connection)
        return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNABORTED;
      if (waiting_.size() == kMostWaiting) {
        send_answer(waiting_.front().connection.get(), not_found_answer());
        waiting_.pop_front();
      }
      waiting_.push_back({std::move(connection), Clock::now() + kReadTimeout});
    }
  }

  // Waits until a connection has something to read, the listening socket has a newcomer, the
  // first silent client's time is up, or `until`, whichever comes first. True when the
  // listening socket is ready.
  bool wait(int listener, Clock::time_point until) {
    ready_.assign(1, pollfd{.fd = listener, .events = POLLIN, .revents = 0});
    for (const Waiting& w : waiting_) {
      ready_.push_back(pollfd{.fd = w.connection.get(), .events = POLLIN, .revents = 0});
      until = std::min(until, w.give_up);
    }
    if (::poll(ready_.data(), ready_.size(), poll_timeout_ms(until)) <= 0) {
      for (pollfd& p : ready_) p.revents = 0;
      return false;
    }
    return (ready_[0].revents & POLLIN) != 0;
  }

  // Reads once from every connection that has something (or whose time is up: that counts as
  // nothing) and hands the request to `serve`, which answers it and says whether the attempt
  // is complete. Each served connection is closed. True once a request completed the attempt.
  template <typename Serve>
  bool serve_ready(Serve&& serve) {
    const auto now = Clock::now();
    std::size_t index = 0;
    for (auto it = waiting_.begin(); it != waiting_.end(); ++index) {
      const bool readable = index + 1 < ready_.size() && ready_[index + 1].revents != 0;
      if (!readable && now < it->give_up) {
        ++it;
        continue;
      }
      const std::string request = readable ? read_once(it->connection.get()) : std::string();
      const bool completed = serve(it->connection.get(), request);
      it = waiting_.erase(it);
      if (completed) return true;
    }
    return false;
  }

  // Answers every connection still waiting with "not found", when the attempt ends.
  void turn_away() {
    for (const Waiting& w : waiting_) send_answer(w.connection.get(), not_found_answer());
    waiting_.clear();
  }

 private:
  static constexpr std::size_t kMostWaiting = 32;

  // One read of at most 2048 bytes; nothing when it fails.
  static std::string read_once(int connection) {
    std::array<char, kReadLimit> buffer{};
    ssize_t got = 0;
    do got = ::recv(connection, buffer.data(), buffer.size(), 0);
    while (got < 0 && errno == EINTR);
    return got > 0 ? std::string(buffer.data(), static_cast<std::size_t>(got)) : std::string();
  }

  std::deque<Waiting> waiting_;
  std::vector<pollfd> ready_;
};

// The listener thread: serves connections until the attempt completes, expires, is retired by
// a newer begin, or the program stops. The socket closes and the secrets are wiped on return.
void listen_for_return(platform::Application& app, const SignIn& sign_in, Attempt attempt,
                       const std::stop_token& stop) {
  const auto deadline = Clock::now() + sign_in.lifetime();
  const int listener = attempt.socket.get();
  // Answers one request; true when it was the right return, which completes the attempt.
  const auto serve = [&](int connection, const std::string& request) {
    const auto code = match_return_request(request, attempt.state.text());
    if (!code) {
      send_answer(connection, not_found_answer());
      return false;
    }
    send_answer(connection, success_answer());
    auto address = std::make_shared<Secret>(completion_address(*code, attempt.verifier.text()));
    app.post([&app, address] { complete_in_main_window(app, address->text()); });
    return true;
  };

  Connections connections;
  while (!stop.stop_requested() && Clock::now() < deadline &&
         sign_in.is_current(attempt.generation)) {
    const bool newcomers = connections.wait(listener, deadline);
    if (connections.serve_ready(serve)) return;
    // The system refuses connections (out of descriptors): pause as when idle rather than spin.
    if (newcomers && !connections.accept_all(listener)) std::this_thread::sleep_for(kIdlePause);
  }
  if (stop.stop_requested()) return;
  // Retired or expired: what has already arrived is still served, and may still complete.
  (void)connections.wait(listener, Clock::now());
  if (!connections.serve_ready(serve)) connections.turn_away();
}

}  // namespace

SignIn::~SignIn() { stop_all(); }

void SignIn::start(std::function<void(std::stop_token)> listener) {
  std::lock_guard lock(mutex_);
  listeners_.remove_if([](const Listener& l) { return l.ended->load(); });
  auto ended = std::make_shared<std::atomic<bool>>(false);
  listeners_.push_back(
      {ended, std::jthread([ended, body = std::move(listener)](std::stop_token stop) {
         try {
           body(std::move(stop));
         } catch (...) {
           // A listener that fails (out of memory) ends its attempt silently, like an expiry.
         }
         ended->store(true);
       })});
}

void SignIn::stop_all() {
  std::list<Listener> stopping;
  {
    std::lock_guard lock(mutex_);
    stopping.swap(listeners_);
  }
  for (Listener& l : stopping) l.thread.request_stop();
  stopping.clear();  // joins
}

std::size_t SignIn::running() {
  std::lock_guard lock(mutex_);
  return static_cast<std::size_t>(
      std::ranges::count_if(listeners_, [](const Listener& l) { return !l.ended->load(); }));
}

base::Result<base::Json> google_sign_in_begin(platform::Application& app, const base::Json& args) {
  const std::string start_url = TRY(arg_string(args, "startUrl", command::kGoogleSignInBegin));
  const auto sign_in = TRY(managed_state<SignIn>(app, command::kGoogleSignInBegin));

  auto listener = TRY(open_loopback_listener());
  Secret verifier(random_token());
  const std::string challenge = pkce_challenge(verifier.text());
  Attempt attempt{std::move(listener.socket), listener.port, std::move(verifier),
                  Secret(random_token()), 0};

  // A rejected address closes the listener and forgets the values (the attempt goes out of
  // scope here) and retires no older listener.
  auto start = accepted_start_address(start_url);
  if (!start) return base::fail(std::string(kNotSignInAddress));
  const std::string address =
      browser_address(std::move(*start), attempt.port, challenge, attempt.state.text());

  attempt.generation = sign_in->next_generation();
  const std::uint16_t port = attempt.port;
  sign_in->start([&app, &listeners = *sign_in,
                  attempt = std::make_shared<Attempt>(std::move(attempt))](std::stop_token stop) {
    listen_for_return(app, listeners, std::move(*attempt), stop);
  });

  // The listener keeps waiting when the browser cannot be started; it expires or is retired.
  TRY(app.opener().open_url(address));
  return base::Json(port);
}

void stop_sign_in_listeners(platform::Application& app) {
  if (const auto sign_in = app.state().get<SignIn>()) sign_in->stop_all();
}

}  // namespace quellora::app
