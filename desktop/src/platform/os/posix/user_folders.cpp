#include "platform/os/user_folders.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace quellora::platform::os {

base::Result<std::filesystem::path> home_folder() {
  if (const char* value = std::getenv("HOME"); value && *value == '/') return value;
  if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir && *entry->pw_dir == '/')
    return entry->pw_dir;
  return base::fail("cannot find your home folder (HOME is not set)");
}

base::Result<std::filesystem::path> user_data_root() {
  // Relative values of XDG_DATA_HOME are invalid and ignored, as the base directory rules say.
  if (const char* value = std::getenv("XDG_DATA_HOME"); value && *value == '/') return value;
  return TRY(home_folder()) / ".local" / "share";
}

base::Result<std::filesystem::path> user_cache_root() {
  if (const char* value = std::getenv("XDG_CACHE_HOME"); value && *value == '/') return value;
  return TRY(home_folder()) / ".cache";
}

base::Result<std::filesystem::path> user_config_root() {
  if (const char* value = std::getenv("XDG_CONFIG_HOME"); value && *value == '/') return value;
  return TRY(home_folder()) / ".config";
}

// Linux paths are bytes, UTF-8 by convention: nothing to convert.
std::filesystem::path path_from_utf8(std::string_view text) { return std::string(text); }
std::string utf8_of(const std::filesystem::path& path) { return path.string(); }

}  // namespace quellora::platform::os
