#include "sign_in.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <string.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <string>
#include <utility>

#include "command_args.hpp"
#include "command_names.hpp"
#include "main_window.hpp"
#include "managed_state.hpp"
#include "random_token.hpp"
#include "sign_in_address.hpp"
#include "sign_in_return.hpp"
#include "unique_fd.hpp"

namespace quellora::app {

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kIdlePause = 200ms;
constexpr auto kReadTimeout = 5000ms;
constexpr std::size_t kReadLimit = 2048;

shell::Error os_error(int code) { return shell::Error{std::string(::strerror(code))}; }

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
shell::Result<LoopbackListener> open_loopback_listener() {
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

int poll_timeout_ms(Clock::duration left) {
  const auto capped = std::clamp<Clock::duration>(left, 0ms, kIdlePause);
  return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(capped).count());
}

// One read of at most 2048 bytes, given up after five seconds (then it counts as nothing).
// The wait is cut into short slices so that quitting the program is not held up by a client
// that sends nothing.
std::string read_request(int connection, const std::stop_token& stop) {
  const timeval timeout{.tv_sec = 5, .tv_usec = 0};
  (void)::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  (void)::setsockopt(connection, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);

  const auto give_up = Clock::now() + kReadTimeout;
  pollfd ready{.fd = connection, .events = POLLIN, .revents = 0};
  while (true) {
    if (stop.stop_requested()) return {};
    const auto left = give_up - Clock::now();
    if (left <= Clock::duration::zero()) return {};
    const int polled = ::poll(&ready, 1, poll_timeout_ms(left));
    if (polled > 0) break;
    if (polled < 0 && errno != EINTR) return {};
  }
  std::array<char, kReadLimit> buffer{};
  const ssize_t got = ::recv(connection, buffer.data(), buffer.size(), 0);
  return got > 0 ? std::string(buffer.data(), static_cast<std::size_t>(got)) : std::string();
}

// Writes the whole answer; a failure (the client went away) is ignored and never raises
// SIGPIPE.
void send_answer(int connection, const std::string& answer) {
  std::size_t sent = 0;
  while (sent < answer.size()) {
    const ssize_t n = ::send(connection, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    sent += static_cast<std::size_t>(n);
  }
}

// On the UI thread: bring the main window forward and let the site finish the sign-in in it.
// Every window operation may fail; the next one still runs.
void complete_in_main_window(shell::Application& app, const std::string& address) {
  const shell::WindowPtr window = find_main_window(app);
  if (!window) return;
  (void)window->show();
  (void)window->unminimize();
  (void)window->set_focus();
  (void)window->navigate(address);
}

// The listener thread: serves connections until the attempt completes, expires, is retired by
// a newer begin, or the program stops. The socket closes and the secrets are wiped on return.
void listen_for_return(shell::Application& app, const SignIn& sign_in, Attempt attempt,
                       const std::stop_token& stop) {
  const auto deadline = Clock::now() + sign_in.lifetime();
  pollfd waiting{.fd = attempt.socket.get(), .events = POLLIN, .revents = 0};
  while (!stop.stop_requested() && Clock::now() < deadline &&
         sign_in.is_current(attempt.generation)) {
    if (::poll(&waiting, 1, poll_timeout_ms(deadline - Clock::now())) <= 0) continue;
    const UniqueFd connection(::accept4(attempt.socket.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (!connection) {
      // Nothing to take after all, or the system refuses (out of descriptors): pause as when
      // idle rather than spin.
      if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
        std::this_thread::sleep_for(kIdlePause);
      continue;
    }
    const std::string request = read_request(connection.get(), stop);
    if (stop.stop_requested()) return;
    const auto code = match_return_request(request, attempt.state.text());
    if (!code) {
      send_answer(connection.get(), not_found_answer());
      continue;
    }
    send_answer(connection.get(), success_answer());
    auto address = std::make_shared<Secret>(completion_address(*code, attempt.verifier.text()));
    app.post([&app, address] { complete_in_main_window(app, address->text()); });
    return;
  }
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

shell::Result<shell::Json> google_sign_in_begin(shell::Application& app, const shell::Json& args) {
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
  if (!start) return shell::fail(std::string(kNotSignInAddress));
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
  return shell::Json(port);
}

void stop_sign_in_listeners(shell::Application& app) {
  if (const auto sign_in = app.state().get<SignIn>()) sign_in->stop_all();
}

}  // namespace quellora::app
