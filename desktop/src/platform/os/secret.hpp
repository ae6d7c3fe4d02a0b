#pragma once
// Wiping a secret from memory in a way the compiler may not leave out as a dead store.

#include <cstddef>

namespace quellora::platform::os {

void wipe_secret(void* bytes, std::size_t size);

}  // namespace quellora::platform::os
