#pragma once
// The system's own text for the calling thread's last error, as our Error.

#include <windows.h>

#include <string_view>

#include "base/error.hpp"

namespace quellora::platform::win32 {

// `what` failed, with the text of GetLastError() (or of `code` when given).
Error last_error(std::string_view what, DWORD code = ::GetLastError());

}  // namespace quellora::platform::win32
