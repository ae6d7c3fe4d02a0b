#include "platform/os/secret.hpp"

#include <windows.h>

namespace quellora::platform::os {

void wipe_secret(void* bytes, std::size_t size) { ::SecureZeroMemory(bytes, size); }

}  // namespace quellora::platform::os
