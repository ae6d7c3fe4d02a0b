#include "platform/win32/run_key.hpp"

#include <windows.h>

#include "platform/os/windows/wide_text.hpp"
#include "platform/win32/system_error.hpp"

namespace quellora::platform::win32 {

Result<bool> RunKeyLaunchAtLogin::is_enabled() {
  const std::wstring name = windows::wide_of(value_name_);
  const LSTATUS status = ::RegGetValueW(
      HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run", name.c_str(),
      RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, nullptr, nullptr, nullptr);
  if (status == ERROR_SUCCESS) return true;
  if (status == ERROR_FILE_NOT_FOUND) return false;
  return std::unexpected(last_error("cannot read the login items", static_cast<DWORD>(status)));
}

}  // namespace quellora::platform::win32
