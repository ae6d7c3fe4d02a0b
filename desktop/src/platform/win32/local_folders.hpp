#pragma once
// The current user's local (not roaming) application data folder, %LOCALAPPDATA%: the engine's
// own storage lives below it, as it belongs to this machine.

#include <filesystem>

#include "base/error.hpp"

namespace quellora::platform::win32 {

Result<std::filesystem::path> local_data_root();

}  // namespace quellora::platform::win32
