#pragma once
// The sign-in listener's schedule, free of sockets: which connection is read, given up, turned
// away or answered, and when the attempt ends. Connections are served side by side: a client
// that connects and sends nothing, or sends slowly, waits on its own and never holds up the
// browser's return. Once the attempt is retired or expires, nothing new is accepted, but what
// has connected is served as before: a browser opens its connection before it sends, so the
// return may come on a connection made just before a second click. The listener thread runs it
// over real sockets; the fuzz target runs it over scripted clients and a clock of its own.

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>
#include <utility>

#include "base/error.hpp"

namespace quellora::app {

using ListenerClock = std::chrono::steady_clock;

// How long a connection may stay silent before it is answered "not found".
inline constexpr std::chrono::milliseconds kSilentClientLimit{5000};
// How many connections may wait at once; past that the oldest is answered first, so local
// clients that flood the port cannot use up the program's descriptors either.
inline constexpr std::size_t kMostWaitingConnections = 32;

// The connections accepted but not yet answered, oldest first.
template <typename Connection>
class WaitingConnections {
 public:
  struct Waiting {
    Connection connection;
    ListenerClock::time_point give_up;
  };

  // Takes a newcomer. When kMostWaitingConnections already wait, the oldest comes back, for
  // the caller to turn away.
  std::optional<Connection> admit(Connection connection, ListenerClock::time_point now) {
    std::optional<Connection> oldest;
    if (waiting_.size() == kMostWaitingConnections) {
      oldest.emplace(std::move(waiting_.front().connection));
      waiting_.pop_front();
    }
    waiting_.push_back({std::move(connection), now + kSilentClientLimit});
    return oldest;
  }

  // The connections to wait on, in the order `serve_ready` asks about them.
  const std::deque<Waiting>& all() const { return waiting_; }
  bool empty() const { return waiting_.empty(); }

  // When the next wait must end: `until`, or sooner when a silent client's time is up.
  ListenerClock::time_point wake_by(ListenerClock::time_point until) const {
    for (const Waiting& w : waiting_) until = std::min(until, w.give_up);
    return until;
  }

  // Hands every connection that has something to read (`readable(index)`), or whose time is up,
  // to `serve(connection, readable)`, which answers it and says whether that completed the
  // attempt; each served connection is then dropped. True once one completed: the rest are
  // not served.
  template <typename Readable, typename Serve>
  bool serve_ready(ListenerClock::time_point now, Readable&& readable, Serve&& serve) {
    std::size_t index = 0;
    for (auto it = waiting_.begin(); it != waiting_.end(); ++index) {
      const bool has_request = readable(index);
      if (!has_request && now < it->give_up) {
        ++it;
        continue;
      }
      const bool completed = serve(it->connection, has_request);
      it = waiting_.erase(it);
      if (completed) return true;
    }
    return false;
  }

 private:
  std::deque<Waiting> waiting_;
};

// The listener's loop, over `io`, which offers:
//   Connection                        a connection that closes itself; false when empty
//   now()                             the clock
//   going_on(), stopped()             not stopped and not retired by a newer begin; stopped
//   wait(waiting, until) -> bool      waits until the listening socket (while it listens) or a
//                                     waiting connection has something, or `until`; true when
//                                     newcomers wait
//   readable(index) -> bool           after a wait: whether waiting connection `index` has
//   accept() -> Result<Connection>    the next newcomer, empty when none is left; an error when
//                                     the system refuses connections for now
//   pause()                           a short idle pause, when the system refuses connections
//   stop_listening()                  closes the listening socket: nobody new can connect
//   serve(connection, readable)       reads the request once when readable, answers it, and
//                                     says whether it ended the attempt (the right return)
//   turn_away(connection)             answers "not found"
// It serves until one request completes the attempt, or the program stops. When the deadline
// passes or a newer begin retires the attempt, the port closes, and the connections already
// made are still served, each on its own time, and may still complete the attempt.
template <typename Io>
void serve_sign_in_connections(Io& io, ListenerClock::time_point deadline) {
  WaitingConnections<typename Io::Connection> waiting;
  const auto serve_ready = [&] {
    return waiting.serve_ready(
        io.now(), [&](std::size_t index) { return io.readable(index); },
        [&](typename Io::Connection& connection, bool readable) {
          return io.serve(connection, readable);
        });
  };
  // Takes every newcomer; false when the system refuses one.
  const auto accept_all = [&] {
    while (true) {
      auto connection = io.accept();
      if (!connection) return false;
      if (!*connection) return true;
      if (auto oldest = waiting.admit(std::move(*connection), io.now())) io.turn_away(*oldest);
    }
  };

  while (io.going_on() && io.now() < deadline) {
    const bool newcomers = io.wait(waiting.all(), waiting.wake_by(deadline));
    if (serve_ready()) return;
    // Out of descriptors, say: pause as when idle rather than spin.
    if (newcomers && !accept_all()) io.pause();
  }
  if (io.stopped()) return;
  // Those who connected before the end count as held, even if not taken yet.
  (void)accept_all();
  io.stop_listening();
  while (!waiting.empty() && !io.stopped()) {
    (void)io.wait(waiting.all(), waiting.wake_by(ListenerClock::time_point::max()));
    if (serve_ready()) return;
  }
}

}  // namespace quellora::app
