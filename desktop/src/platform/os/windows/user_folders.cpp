#include "platform/os/user_folders.hpp"

#include <windows.h>
// The known folders' declarations need the types of windows.h first.
#include <knownfolders.h>
#include <shlobj.h>

#include "platform/os/error_text.hpp"
#include "platform/os/windows/wide_text.hpp"

namespace quellora::platform::os {

namespace {

base::Result<std::filesystem::path> known_folder(const KNOWNFOLDERID& id, const char* what) {
  wchar_t* path = nullptr;
  const HRESULT result = ::SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path);
  // The folder comes as UTF-16 and stays so: a user name outside the ANSI code page survives.
  std::filesystem::path folder = SUCCEEDED(result) && path ? std::filesystem::path(path) : "";
  ::CoTaskMemFree(path);
  if (folder.empty())
    return base::fail(std::string("cannot find your ") + what + " (" +
                      error_text(static_cast<int>(HRESULT_CODE(result))).message + ")");
  return folder;
}

}  // namespace

base::Result<std::filesystem::path> home_folder() {
  return known_folder(FOLDERID_Profile, "home folder");
}

base::Result<std::filesystem::path> user_data_root() {
  return known_folder(FOLDERID_RoamingAppData, "application data folder");
}

base::Result<std::filesystem::path> user_config_root() {
  return known_folder(FOLDERID_RoamingAppData, "application data folder");
}

base::Result<std::filesystem::path> user_cache_root() {
  return known_folder(FOLDERID_LocalAppData, "local application data folder");
}

std::filesystem::path path_from_utf8(std::string_view text) {
  return std::filesystem::path(windows::wide_of(text));
}

std::string utf8_of(const std::filesystem::path& path) {
  return windows::utf8_of_wide(path.native());
}

}  // namespace quellora::platform::os
