#pragma once
// The shell's own origins on this platform. The built-in assets are served under a custom
// scheme of their own, and pages reach the host commands through a second one; neither is an
// http host, so no web address can ever stand in for them.

#include <string>
#include <string_view>

namespace quellora::platform {

inline constexpr std::string_view kBuiltinScheme = "quellora";
inline constexpr std::string_view kBuiltinOrigin = "quellora://localhost";
inline constexpr std::string_view kIpcScheme = "ipc";
inline constexpr std::string_view kIpcOrigin = "ipc://localhost";

// The built-in origin's address of a path on it: "index.html" → "quellora://localhost/index.html".
inline std::string builtin_address(std::string_view path) {
  return std::string(kBuiltinOrigin) + "/" + std::string(path);
}

}  // namespace quellora::platform
