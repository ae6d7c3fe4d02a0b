#pragma once
// The operating system's text for an error it reported, as the pages are shown it:
// "No such file or directory (os error 2)".

#include <expected>
#include <system_error>

#include "base/error.hpp"

namespace quellora::platform::os {

// `code` is the system's own number: errno on Linux, GetLastError() on Windows.
base::Error error_text(int code);
base::Error error_text(const std::error_code& code);

inline std::unexpected<base::Error> failure(int code) { return std::unexpected(error_text(code)); }
inline std::unexpected<base::Error> failure(const std::error_code& code) {
  return std::unexpected(error_text(code));
}

}  // namespace quellora::platform::os
