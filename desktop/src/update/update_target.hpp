#pragma once
// The system and the processor this build runs on, as the update endpoint and the release
// manifest name them: the one place either is written.

#include <string_view>

namespace quellora::update {

#ifdef _WIN32
inline constexpr std::string_view kTarget = "windows";
#else
inline constexpr std::string_view kTarget = "linux";
#endif
inline constexpr std::string_view kArch = "x86_64";

}  // namespace quellora::update
