#include "platform/os/random.hpp"

#include <sys/random.h>

#include <cerrno>

namespace quellora::platform::os {

bool random_bytes(std::span<std::byte> into) {
  while (!into.empty()) {
    const ssize_t got = ::getrandom(into.data(), into.size(), 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    into = into.subspan(static_cast<std::size_t>(got));
  }
  return true;
}

}  // namespace quellora::platform::os
