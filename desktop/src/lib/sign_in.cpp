#include "lib/sign_in.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "lib/command_args.hpp"
#include "lib/command_names.hpp"
#include "lib/main_window.hpp"
#include "lib/random_token.hpp"
#include "lib/sign_in_address.hpp"
#include "lib/sign_in_return.hpp"
#include "lib/sign_in_schedule.hpp"
#include "lib/ui_handover.hpp"
#include "platform/os/loopback.hpp"
#include "platform/os/secret.hpp"

namespace quellora::app {

namespace {

using namespace std::chrono_literals;
using Clock = ListenerClock;
using platform::os::Socket;

constexpr auto kIdlePause = 200ms;
constexpr std::size_t kReadLimit = 2048;

// A secret that is wiped from memory when it is forgotten.
class Secret {
 public:
  explicit Secret(std::string text) : text_(std::move(text)) {}
  Secret(Secret&&) noexcept = default;
  Secret& operator=(Secret&&) = delete;
  Secret(const Secret&) = delete;
  Secret& operator=(const Secret&) = delete;
  ~Secret() { platform::os::wipe_secret(text_.data(), text_.size()); }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// One attempt: everything its listener thread owns.
struct Attempt {
  Socket socket;
  std::uint16_t port = 0;
  Secret verifier;
  Secret state;
  std::uint64_t generation = 0;
};

// How long one pass of the listener may wait: at most the idle pause, so that retirement,
// expiry and stopping are noticed promptly, and never past `until`.
std::chrono::milliseconds wait_limit(Clock::time_point until) {
  const auto capped = std::clamp<Clock::duration>(until - Clock::now(), 0ms, kIdlePause);
  return std::chrono::ceil<std::chrono::milliseconds>(capped);
}

// Writes the whole answer; a failure (the client went away, or its buffer is full) is ignored.
// The answers are far smaller than a fresh connection's send buffer.
void send_answer(const Socket& connection, const std::string& answer) {
  (void)platform::os::send_all(connection, answer);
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

// The schedule's sockets: the listening socket, the connections it accepts, and the attempt's
// serving rule. Answers the return request of this attempt and has the UI thread complete it.
class ListenerSockets {
 public:
  using Connection = Socket;

  ListenerSockets(platform::Application& app, const SignIn& sign_in, Attempt& attempt,
                  const std::stop_token& stop)
      : app_(app), sign_in_(sign_in), attempt_(attempt), stop_(stop) {}

  static Clock::time_point now() { return Clock::now(); }
  bool going_on() const { return !stopped() && sign_in_.is_current(attempt_.generation); }
  bool stopped() const { return stop_.stop_requested(); }

  bool wait(const auto& waiting, Clock::time_point until) {
    const bool listening = static_cast<bool>(attempt_.socket);
    first_connection_ = listening ? 1 : 0;
    ready_.clear();
    if (listening) ready_.add(attempt_.socket);
    for (const auto& w : waiting) ready_.add(w.connection);
    return ready_.wait(wait_limit(until)) && listening && ready_.readable(0);
  }
  bool readable(std::size_t index) const { return ready_.readable(index + first_connection_); }
  base::Result<Socket> accept() { return platform::os::accept_connection(attempt_.socket); }
  static void pause() { std::this_thread::sleep_for(kIdlePause); }
  void stop_listening() { attempt_.socket.close(); }
  static void turn_away(const Socket& connection) { send_answer(connection, not_found_answer()); }

  // Answers one request; true when it was the right return, which ends the attempt. The
  // browser is told all went well only once the UI thread has sent the main window on; when
  // the program stops before that, the window never will be, and the browser gets "not found".
  bool serve(const Socket& connection, bool readable) {
    const std::string request = readable ? read_once(connection) : std::string();
    const auto code = match_return_request(request, attempt_.state.text());
    if (!code) {
      turn_away(connection);
      return false;
    }
    auto address = std::make_shared<Secret>(completion_address(*code, attempt_.verifier.text()));
    const bool completed = run_on_ui_thread(
        app_, [&app = app_, address] { complete_in_main_window(app, address->text()); }, stop_);
    send_answer(connection, completed ? success_answer() : not_found_answer());
    return true;
  }

 private:
  // One read of at most 2048 bytes; nothing when it fails.
  static std::string read_once(const Socket& connection) {
    std::array<char, kReadLimit> buffer{};
    const std::size_t got = platform::os::receive(connection, buffer).value_or(0);
    return std::string(buffer.data(), got);
  }

  platform::Application& app_;
  const SignIn& sign_in_;
  Attempt& attempt_;
  const std::stop_token& stop_;
  platform::os::ReadableSet ready_;
  std::size_t first_connection_ = 1;  // the listening socket comes first while it listens
};

// The listener thread: serves connections until the attempt completes, expires, is retired by
// a newer begin, or the program stops; expired or retired, it still serves the connections it
// holds. The sockets close and the secrets are wiped on return.
void listen_for_return(platform::Application& app, const SignIn& sign_in, Attempt attempt,
                       const std::stop_token& stop) {
  const auto deadline = Clock::now() + sign_in.lifetime();
  ListenerSockets sockets(app, sign_in, attempt, stop);
  serve_sign_in_connections(sockets, deadline);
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

base::Result<base::Json> google_sign_in_begin(platform::Application& app, SignIn& sign_in,
                                              const base::Json& args) {
  const std::string start_url = TRY(arg_string(args, "startUrl", command::kGoogleSignInBegin));

  auto listener = TRY(platform::os::open_loopback_listener());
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

  attempt.generation = sign_in.next_generation();
  const std::uint16_t port = attempt.port;
  sign_in.start([&app, &listeners = sign_in,
                 attempt = std::make_shared<Attempt>(std::move(attempt))](std::stop_token stop) {
    listen_for_return(app, listeners, std::move(*attempt), stop);
  });

  // The listener keeps waiting when the browser cannot be started; it expires or is retired.
  TRY(app.opener().open_url(address));
  return base::Json(port);
}

}  // namespace quellora::app
