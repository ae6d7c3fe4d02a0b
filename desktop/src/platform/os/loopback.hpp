#pragma once
// The loopback listener the sign-in waits on: a TCP socket on 127.0.0.1 with a port the system
// picks, the connections it accepts, and a wait for any of them to have something to read.
// Every socket is non-blocking and closes itself, none is inherited by a program the host
// starts, and writing to a peer that has gone never raises a signal.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.hpp"

namespace quellora::platform::os {

// A socket that closes itself. Its handle is the system's own: a descriptor on Linux, a SOCKET
// on Windows; both spell "none" as all bits set.
class Socket {
 public:
  using Handle = std::uintptr_t;
  static constexpr Handle kNone = ~Handle{0};

  Socket() = default;
  explicit Socket(Handle handle) : handle_(handle) {}
  Socket(Socket&& other) noexcept : handle_(std::exchange(other.handle_, kNone)) {}
  Socket& operator=(Socket&& other) noexcept {
    if (this != &other) {
      close();
      handle_ = std::exchange(other.handle_, kNone);
    }
    return *this;
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  ~Socket() { close(); }

  Handle handle() const { return handle_; }
  explicit operator bool() const { return handle_ != kNone; }
  void close();

 private:
  Handle handle_ = kNone;
};

struct LoopbackListener {
  Socket socket;
  std::uint16_t port = 0;
};

// Listens on 127.0.0.1 at a port the system picks. The error is the system's text.
base::Result<LoopbackListener> open_loopback_listener();

// The next connection waiting on `listener`; an empty socket when none is waiting (or the one
// waiting went away before it was taken). The error means the system refuses connections for
// now (out of descriptors, say).
base::Result<Socket> accept_connection(const Socket& listener);

// One read of at most `into.size()` bytes: how many arrived, 0 at the end of the stream.
base::Result<std::size_t> receive(const Socket& connection, std::span<char> into);

// Sends all of `bytes` without waiting: fails when the peer has gone or its buffer is full.
base::Result<void> send_all(const Socket& connection, std::string_view bytes);

// A set of sockets to wait on, kept from one wait to the next.
class ReadableSet {
 public:
  void clear() { handles_.clear(); }
  // Adds a socket; its index is the number added before it.
  void add(const Socket& socket) { handles_.push_back(socket.handle()); }
  // Waits up to `timeout` for a socket of the set to have something to read (a newcomer, for a
  // listening socket; data, the end of the stream or an error, for a connection). A wait that
  // fails counts as nothing ready. True when something is.
  bool wait(std::chrono::milliseconds timeout);
  // After a wait: whether the socket added at `index` had something to read.
  bool readable(std::size_t index) const { return index < ready_.size() && ready_[index] != 0; }

 private:
  std::vector<Socket::Handle> handles_;
  std::vector<unsigned char> ready_;
};

}  // namespace quellora::platform::os
