#include "platform/os/random.hpp"

#include <windows.h>
// bcrypt.h needs the types of windows.h first.
#include <bcrypt.h>

#include <algorithm>

namespace quellora::platform::os {

bool random_bytes(std::span<std::byte> into) {
  while (!into.empty()) {
    const auto size = static_cast<ULONG>(std::min<std::size_t>(into.size(), 1u << 30));
    if (!BCRYPT_SUCCESS(::BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(into.data()), size,
                                          BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
      return false;
    into = into.subspan(size);
  }
  return true;
}

}  // namespace quellora::platform::os
