#include "platform/win32/local_folders.hpp"

#include <windows.h>
// The known folders' declarations need the types of windows.h first.
#include <knownfolders.h>
#include <shlobj.h>

#include "platform/win32/system_error.hpp"

namespace quellora::platform::win32 {

Result<std::filesystem::path> local_data_root() {
  wchar_t* path = nullptr;
  const HRESULT result =
      ::SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DEFAULT, nullptr, &path);
  std::filesystem::path folder = SUCCEEDED(result) && path ? std::filesystem::path(path) : "";
  ::CoTaskMemFree(path);
  if (folder.empty())
    return std::unexpected(
        last_error("cannot find your local application data folder", HRESULT_CODE(result)));
  return folder;
}

}  // namespace quellora::platform::win32
