#pragma once
// Bytes from the operating system's random source.

#include <cstddef>
#include <span>

namespace quellora::platform::os {

// Fills `into`; false when the source failed, and then nothing written counts.
bool random_bytes(std::span<std::byte> into);

}  // namespace quellora::platform::os
