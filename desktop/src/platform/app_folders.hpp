#pragma once
// The program's own folders: its identifier below the user's data root (the offline queue, the
// engine's storage per origin) and below the user's cache root (the engine's cache, a package
// waiting for the installer). Neither need exist yet.

#include <filesystem>

#include "base/error.hpp"
#include "platform/app_config.hpp"

namespace quellora::platform {

// Fails with "no app data folder" when the user has no data root or the identifier cannot
// name a folder.
Result<std::filesystem::path> app_data_folder(const Identity& identity);
Result<std::filesystem::path> app_cache_folder(const Identity& identity);

}  // namespace quellora::platform
