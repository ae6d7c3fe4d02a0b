#include "platform/os/secret.hpp"

#include <string.h>

namespace quellora::platform::os {

void wipe_secret(void* bytes, std::size_t size) { ::explicit_bzero(bytes, size); }

}  // namespace quellora::platform::os
