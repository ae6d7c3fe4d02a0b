// The sign-in listener's schedule over scripted clients and a clock of its own. The input is
// the attempt's lifetime (first byte, in seconds) and then events of three bytes each: a delay,
// what happens, and whom it concerns. Clients connect, send requests whole or in pieces, stay
// silent, close; the system refuses a connection; a newer begin retires the attempt; the program
// stops. The checks: never more than 32 waiting; every connection closed once, answered at most
// once and before it closes; nobody given up early or kept past its limit; at most one
// completion; the port closed once the attempt is retired or expires, and nobody turned away
// for it; and the browser's return completes the moment it arrives on any connection made
// while the port was open.

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lib/sign_in_return.hpp"
#include "lib/sign_in_schedule.hpp"

namespace {

using namespace std::chrono_literals;
using quellora::app::ListenerClock;
using Time = ListenerClock::time_point;

constexpr std::string_view kState = "Q2hhbGxlbmdlLXN0YXRlLWZvci10aGUtZnV6emVyIQ";
constexpr std::size_t kReadLimit = 2048;
constexpr auto kPause = 200ms;

void check(bool holds) {
  if (!holds) __builtin_trap();
}

std::string return_request(std::string_view code) {
  return "GET /google-return?code=" + std::string(code) + "&s=" + std::string(kState) +
         " HTTP/1.1\r\nHost: 127.0.0.1:41234\r\n\r\n";
}

// What a client sends in one piece.
std::string piece(unsigned kind) {
  const std::string right = return_request("0AbCd-Ef_GhIjKlMnOpQr");
  switch (kind % 8) {
    case 0:
      return right;
    case 1:
      return right.substr(0, right.size() / 2);
    case 2:
      return right.substr(right.size() / 2);
    case 3:
      return "GET /google-return?code=0AbCd-Ef_GhIjKlMnOpQr&s=wrong HTTP/1.1\r\n\r\n";
    case 4:
      return "GET /favicon.ico HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    case 5:
      return std::string(3000, 'x');
    case 6:
      return "x" + right;
    default:
      return return_request(std::string(40, 'Z'));
  }
}

enum class Where { backlog, waiting, done, refused };

struct Client {
  Where where = Where::backlog;
  std::string bytes;   // arrived, not yet read
  bool ended = false;  // the client closed its side
  bool answered = false;
  bool closed = false;
  bool turned_away_early = false;  // the oldest, when too many waited
  Time accepted{};
  std::optional<Time> return_arrived;  // the whole return arrived as its first bytes
};

struct Event {
  Time at;
  unsigned kind;
  unsigned who;
};

class Script;

// A connection of the script: closes its client when it goes.
class Connection {
 public:
  Connection() = default;
  Connection(Script* script, std::size_t id) : script_(script), id_(id) {}
  Connection(Connection&& other) noexcept
      : script_(std::exchange(other.script_, nullptr)), id_(other.id_) {}
  Connection& operator=(Connection&& other) noexcept {
    if (this != &other) {
      release();
      script_ = std::exchange(other.script_, nullptr);
      id_ = other.id_;
    }
    return *this;
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection() { release(); }
  explicit operator bool() const { return script_ != nullptr; }
  std::size_t id() const { return id_; }

 private:
  void release();

  Script* script_ = nullptr;
  std::size_t id_ = 0;
};

class Script {
 public:
  using Connection = ::Connection;

  Script(std::vector<Event> events, Time start, Time deadline)
      : events_(events.begin(), events.end()), now_(start), deadline_(deadline) {}

  Time now() const { return now_; }
  bool going_on() const { return !stopped_ && !retired_; }
  bool stopped() const { return stopped_; }

  bool wait(const auto& waiting, Time until) {
    check(waiting.size() <= quellora::app::kMostWaitingConnections);
    waiting_.clear();
    for (const auto& w : waiting) {
      const Client& c = clients_.at(w.connection.id());
      check(c.where == Where::waiting && !c.closed && !c.answered);
      // Nobody is kept past their limit (an idle pause may delay the check by one pause).
      check(now_ <= c.accepted + quellora::app::kSilentClientLimit + pauses_ * kPause);
      waiting_.push_back(w.connection.id());
    }
    const auto ready = [&] {
      if (listening_ && !backlog_.empty()) return true;
      return std::ranges::any_of(waiting_, [&](std::size_t id) { return has_request(id); });
    };
    while (!ready()) {
      if (events_.empty() || events_.front().at > until) {
        now_ = std::max(now_, until);
        break;
      }
      now_ = events_.front().at;
      if (apply_due()) break;  // a stop or a retirement is noticed at once
    }
    return listening_ && !backlog_.empty();
  }

  bool readable(std::size_t index) const {
    check(index < waiting_.size());
    return has_request(waiting_[index]);
  }

  quellora::base::Result<Connection> accept() {
    check(listening_);
    if (refuse_next_) {
      refuse_next_ = false;
      return quellora::base::fail("Too many open files");
    }
    if (backlog_.empty()) return Connection();
    const std::size_t id = backlog_.front();
    backlog_.pop_front();
    clients_[id].where = Where::waiting;
    clients_[id].accepted = now_;
    return Connection(this, id);
  }

  void pause() {
    ++pauses_;
    now_ += kPause;
    while (!events_.empty() && events_.front().at <= now_) {
      const Time later = now_;
      now_ = events_.front().at;
      apply_due();
      now_ = later;
    }
  }

  // The port closes once, when the attempt has ended, and never while the program stops.
  void stop_listening() {
    check(listening_ && !stopped_ && (retired_ || now_ >= deadline_));
    listening_ = false;
  }

  // A connection is turned away only when one too many wait, and then it is the oldest.
  void turn_away(const Connection& connection) {
    const auto waiting = std::ranges::count(clients_, Where::waiting, &Client::where);
    check(waiting == quellora::app::kMostWaitingConnections + 1);
    const auto oldest = std::ranges::find(clients_, Where::waiting, &Client::where);
    check(oldest - clients_.begin() == static_cast<std::ptrdiff_t>(connection.id()));
    clients_[connection.id()].turned_away_early = true;
    answer(connection.id());
  }

  bool serve(const Connection& connection, bool readable) {
    Client& c = clients_.at(connection.id());
    // Served only when it has something, or when its time is up.
    check(readable == has_request(connection.id()));
    if (!readable) check(now_ >= c.accepted + quellora::app::kSilentClientLimit);
    const std::size_t got = std::min(c.bytes.size(), kReadLimit);
    const std::string request = c.bytes.substr(0, got);
    c.bytes.erase(0, got);
    answer(connection.id());
    if (!quellora::app::match_return_request(request, kState)) return false;
    check(!completed_at_);
    completed_at_ = now_;
    return true;
  }

  void closed(std::size_t id) {
    Client& c = clients_.at(id);
    check(c.where == Where::waiting && !c.closed);
    c.closed = true;
    c.where = Where::done;
  }

  // After the listener has returned: the checks on the whole run.
  void check_outcome() const {
    // The listener returns with the port open only when the attempt completed or the program
    // stopped.
    if (listening_) check(completed_at_ || stopped_);
    for (const Client& c : clients_) {
      // Never accepted: reset with the listening socket, or refused once it was closed.
      if (c.where == Where::backlog || c.where == Where::refused) continue;
      check(c.closed);
      // Each is answered unless the program stopped or another completed the attempt.
      if (!stopped_ && !completed_at_) check(c.answered);
      // The browser's return completes the moment it arrives, also after the attempt has
      // ended, unless its connection was given up or turned away first, the program stopped,
      // or the system refused a connection (the listener then pauses).
      if (c.return_arrived && !c.turned_away_early && !stopped_ && !refused_)
        check(completed_at_ && *completed_at_ <= *c.return_arrived);
    }
  }

 private:
  bool has_request(std::size_t id) const {
    const Client& c = clients_.at(id);
    return !c.bytes.empty() || c.ended;
  }

  void answer(std::size_t id) {
    Client& c = clients_.at(id);
    check(c.where == Where::waiting && !c.answered && !c.closed);
    c.answered = true;
  }

  // Applies the events due at `now_`; true when one stopped or retired the attempt.
  bool apply_due() {
    bool ended = false;
    while (!events_.empty() && events_.front().at <= now_) {
      const Event e = events_.front();
      events_.pop_front();
      ended |= apply(e);
    }
    return ended;
  }

  bool apply(const Event& e) {
    const auto client = [&]() -> Client* {
      if (clients_.empty()) return nullptr;
      return &clients_[clients_.size() - 1 - (e.who & 63) % clients_.size()];
    };
    switch (e.kind % 8) {
      case 0:  // a client connects
        connect();
        return false;
      case 1:  // the browser connects and sends its return at once
        connect();
        send(clients_.back(), 0);
        return false;
      case 2:
      case 3:  // a client sends a piece
        if (Client* c = client()) send(*c, e.who >> 5);
        return false;
      case 4:  // a client closes its side
        if (Client* c = client()) c->ended = true;
        return false;
      case 5:  // the system refuses the next connection
        refuse_next_ = true;
        refused_ = true;
        return false;
      case 6:  // a newer begin retires the attempt, or the program stops
        (e.who & 1 ? stopped_ : retired_) = true;
        return true;
      default:  // time passes
        return false;
    }
  }

  void connect() {
    clients_.emplace_back();
    if (!listening_) {
      clients_.back().where = Where::refused;
      return;
    }
    backlog_.push_back(clients_.size() - 1);
  }

  void send(Client& c, unsigned kind) {
    if (c.ended || c.where == Where::done || c.where == Where::refused) return;
    const std::string bytes = piece(kind);
    // Only a return that is the first thing the client sends, to a connection nobody has
    // answered yet, is owed a completion: retired or expired, the listener still serves those
    // who connected while it listened.
    if (kind % 8 == 0 && c.bytes.empty() && !c.answered && !c.return_arrived)
      c.return_arrived = now_;
    c.bytes += bytes;
  }

  std::deque<Event> events_;
  Time now_;
  const Time deadline_;
  std::vector<Client> clients_;
  std::deque<std::size_t> backlog_;
  std::vector<std::size_t> waiting_;
  bool stopped_ = false;
  bool retired_ = false;
  bool listening_ = true;
  bool refuse_next_ = false;
  bool refused_ = false;
  unsigned pauses_ = 0;
  std::optional<Time> completed_at_;
};

void Connection::release() {
  if (script_) script_->closed(std::exchange(id_, 0));
  script_ = nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const Time start = Time{} + 1h;
  const Time deadline = start + std::chrono::seconds(1 + data[0]);
  std::vector<Event> events;
  Time at = start;
  for (std::size_t i = 1; i + 3 <= size; i += 3) {
    // Mostly short steps, now and then long ones past a silent client's limit or the lifetime.
    const unsigned delay = data[i];
    at += delay < 200 ? std::chrono::milliseconds(delay * 10) : std::chrono::seconds(delay - 195);
    events.push_back({at, data[i + 1], data[i + 2]});
  }
  Script script(std::move(events), start, deadline);
  quellora::app::serve_sign_in_connections(script, deadline);
  script.check_outcome();
  return 0;
}
