#pragma once
// The shell's own origins on this platform. The built-in assets are served under a custom
// scheme of their own, and pages reach the host commands through a second one; neither is an
// http host, so no web address can ever stand in for them.

#include <string_view>

namespace quellora::platform {

inline constexpr std::string_view kBuiltinScheme = "quellora";
inline constexpr std::string_view kBuiltinOrigin = "quellora://localhost";
inline constexpr std::string_view kIpcScheme = "ipc";
inline constexpr std::string_view kIpcOrigin = "ipc://localhost";

}  // namespace quellora::platform
