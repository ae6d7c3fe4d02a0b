#include "platform/win32/system_error.hpp"

#include <string>

#include "platform/os/error_text.hpp"

namespace quellora::platform::win32 {

Error last_error(std::string_view what, DWORD code) {
  return Error{std::string(what) + ": " + os::error_text(static_cast<int>(code)).message};
}

}  // namespace quellora::platform::win32
