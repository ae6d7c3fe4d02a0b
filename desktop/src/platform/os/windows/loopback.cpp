#include "platform/os/loopback.hpp"

#include <windows.h>
#include <winsock2.h>

#include <climits>
#include <string>

namespace quellora::platform::os {

namespace {

SOCKET native(const Socket& socket) { return static_cast<SOCKET>(socket.handle()); }

// The system's text for a Winsock error, in UTF-8, without the line break it ends with.
base::Error error_text(int code) {
  wchar_t* text = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message;
  if (length > 0) {
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0,
                                           nullptr, nullptr);
    message.resize(static_cast<std::size_t>(size));
    ::WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), message.data(), size, nullptr,
                          nullptr);
  }
  ::LocalFree(text);
  while (!message.empty() &&
         (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
    message.pop_back();
  if (message.empty()) message = "Winsock error " + std::to_string(code);
  return base::Error{std::move(message)};
}

std::unexpected<base::Error> last_error() {
  return std::unexpected(error_text(::WSAGetLastError()));
}

// Winsock is started once for the whole process and left running until it ends.
base::Result<void> start_winsock() {
  static const int started = [] {
    WSADATA data{};
    return ::WSAStartup(MAKEWORD(2, 2), &data);
  }();
  if (started != 0) return std::unexpected(error_text(started));
  return {};
}

bool make_non_blocking(SOCKET socket) {
  u_long on = 1;
  return ::ioctlsocket(socket, FIONBIO, &on) == 0;
}

}  // namespace

void Socket::close() {
  if (handle_ != kNone) ::closesocket(static_cast<SOCKET>(handle_));
  handle_ = kNone;
}

base::Result<LoopbackListener> open_loopback_listener() {
  TRY(start_winsock());
  const SOCKET s = ::WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0,
                                WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
  if (s == INVALID_SOCKET) return last_error();
  Socket socket(static_cast<Socket::Handle>(s));
  // As on Linux, no other socket may bind the port while this one holds it.
  const BOOL exclusive = TRUE;
  if (::setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive),
                   sizeof exclusive) != 0)
    return last_error();
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = 0;
  address.sin_addr.s_addr = ::htonl(INADDR_LOOPBACK);
  if (::bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(s, SOMAXCONN) != 0 || !make_non_blocking(s))
    return last_error();
  int length = sizeof address;
  if (::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) != 0) return last_error();
  return LoopbackListener{std::move(socket), ::ntohs(address.sin_port)};
}

base::Result<Socket> accept_connection(const Socket& listener) {
  const SOCKET s = ::accept(native(listener), nullptr, nullptr);
  if (s == INVALID_SOCKET) {
    const int code = ::WSAGetLastError();
    if (code == WSAEWOULDBLOCK || code == WSAEINTR || code == WSAECONNRESET) return Socket();
    return std::unexpected(error_text(code));
  }
  Socket connection(static_cast<Socket::Handle>(s));
  // An accepted socket takes the listener's properties; say so anyway rather than rely on it.
  (void)::SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
  if (!make_non_blocking(s)) return last_error();
  return connection;
}

base::Result<std::size_t> receive(const Socket& connection, std::span<char> into) {
  const int got = ::recv(native(connection), into.data(),
                         static_cast<int>(std::min<std::size_t>(into.size(), INT_MAX)), 0);
  if (got == SOCKET_ERROR) return last_error();
  return static_cast<std::size_t>(got);
}

// Windows raises no signal for a peer that has gone: the send fails with WSAECONNRESET.
base::Result<void> send_all(const Socket& connection, std::string_view bytes) {
  while (!bytes.empty()) {
    const int sent = ::send(native(connection), bytes.data(),
                            static_cast<int>(std::min<std::size_t>(bytes.size(), INT_MAX)), 0);
    if (sent == SOCKET_ERROR) return last_error();
    if (sent == 0) return base::fail("the connection took nothing");
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return {};
}

bool ReadableSet::wait(std::chrono::milliseconds timeout) {
  std::vector<WSAPOLLFD> polled;
  polled.reserve(handles_.size());
  for (const Socket::Handle handle : handles_)
    polled.push_back(
        WSAPOLLFD{.fd = static_cast<SOCKET>(handle), .events = POLLRDNORM, .revents = 0});
  const int ready = ::WSAPoll(polled.data(), static_cast<ULONG>(polled.size()),
                              static_cast<INT>(timeout.count()));
  ready_.assign(handles_.size(), 0);
  if (ready <= 0) return false;
  for (std::size_t i = 0; i < polled.size(); ++i) ready_[i] = polled[i].revents != 0 ? 1 : 0;
  return true;
}

}  // namespace quellora::platform::os
