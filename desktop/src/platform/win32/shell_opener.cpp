#include "platform/win32/shell_opener.hpp"

#include <windows.h>
// The shell's declarations need the types of windows.h first.
#include <shellapi.h>

#include "platform/os/windows/wide_text.hpp"
#include "platform/win32/system_error.hpp"

namespace quellora::platform::win32 {

Result<void> ShellOpener::open_url(std::string_view url) {
  const std::wstring address = windows::wide_of(url);
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  // No error dialog of the shell's own: a failure is the caller's to report or ignore.
  info.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
  info.lpVerb = L"open";
  info.lpFile = address.c_str();
  info.nShow = SW_SHOWNORMAL;
  if (!::ShellExecuteExW(&info))
    return std::unexpected(last_error("cannot open " + std::string(url)));
  return {};
}

}  // namespace quellora::platform::win32
