#pragma once
// The current user's folders: home, and the one under which programs keep their data
// ($XDG_DATA_HOME, else ~/.local/share, on Linux; the roaming application data folder,
// %APPDATA%, on Windows). A program's own folder is its identifier below the data root.

#include <filesystem>
#include <string_view>

#include "base/error.hpp"

namespace quellora::platform::os {

base::Result<std::filesystem::path> home_folder();
base::Result<std::filesystem::path> user_data_root();

// A path from its UTF-8 text and back, whatever the system's own encoding of paths.
std::filesystem::path path_from_utf8(std::string_view text);
std::string utf8_of(const std::filesystem::path& path);

}  // namespace quellora::platform::os
