#pragma once
// The current user's folders: home, the one under which programs keep their data
// ($XDG_DATA_HOME, else ~/.local/share, on Linux; the roaming application data folder,
// %APPDATA%, on Windows) and the one for what they can make again (`$XDG_CACHE_HOME`, else
// ~/.cache; the local application data folder, %LOCALAPPDATA%) and the one for settings
// ($XDG_CONFIG_HOME, else ~/.config; on Windows the roaming folder again). A program's own
// folders are its identifier below these roots (`platform/app_folders.hpp`).

#include <filesystem>
#include <string_view>

#include "base/error.hpp"

namespace quellora::platform::os {

base::Result<std::filesystem::path> home_folder();
base::Result<std::filesystem::path> user_data_root();
base::Result<std::filesystem::path> user_cache_root();
base::Result<std::filesystem::path> user_config_root();

// A path from its UTF-8 text and back, whatever the system's own encoding of paths.
std::filesystem::path path_from_utf8(std::string_view text);
std::string utf8_of(const std::filesystem::path& path);

}  // namespace quellora::platform::os
