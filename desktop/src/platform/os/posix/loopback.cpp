#include "platform/os/loopback.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace quellora::platform::os {

namespace {

int descriptor(const Socket& socket) { return static_cast<int>(socket.handle()); }

std::unexpected<base::Error> last_error() { return base::fail(std::string(::strerror(errno))); }

}  // namespace

void Socket::close() {
  if (handle_ != kNone) ::close(static_cast<int>(handle_));
  handle_ = kNone;
}

base::Result<LoopbackListener> open_loopback_listener() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return last_error();
  Socket socket(static_cast<Socket::Handle>(fd));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = 0;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd, SOMAXCONN) != 0)
    return last_error();
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) return last_error();
  socklen_t length = sizeof address;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return last_error();
  return LoopbackListener{std::move(socket), ntohs(address.sin_port)};
}

base::Result<Socket> accept_connection(const Socket& listener) {
  const int fd = ::accept4(descriptor(listener), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
  if (fd >= 0) return Socket(static_cast<Socket::Handle>(fd));
  if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNABORTED)
    return Socket();
  return last_error();
}

base::Result<std::size_t> receive(const Socket& connection, std::span<char> into) {
  ssize_t got = 0;
  do got = ::recv(descriptor(connection), into.data(), into.size(), 0);
  while (got < 0 && errno == EINTR);
  if (got < 0) return last_error();
  return static_cast<std::size_t>(got);
}

base::Result<void> send_all(const Socket& connection, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t sent =
        ::send(descriptor(connection), bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0) return last_error();
    if (sent == 0) return base::fail("the connection took nothing");
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return {};
}

bool ReadableSet::wait(std::chrono::milliseconds timeout) {
  std::vector<pollfd> polled;
  polled.reserve(handles_.size());
  for (const Socket::Handle handle : handles_)
    polled.push_back(pollfd{.fd = static_cast<int>(handle), .events = POLLIN, .revents = 0});
  const int ready = ::poll(polled.data(), polled.size(), static_cast<int>(timeout.count()));
  ready_.assign(handles_.size(), 0);
  if (ready <= 0) return false;
  for (std::size_t i = 0; i < polled.size(); ++i) ready_[i] = polled[i].revents != 0 ? 1 : 0;
  return true;
}

}  // namespace quellora::platform::os
