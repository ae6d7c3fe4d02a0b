#include "platform/win32/run_key.hpp"

#include <windows.h>

#include "platform/os/windows/wide_text.hpp"
#include "platform/win32/system_error.hpp"

namespace quellora::platform::win32 {

Result<bool> RunKeyEntry::enabled() {
  const std::wstring key = windows::wide_of(key_);
  const std::wstring name = windows::wide_of(value_name_);
  // RegGetValueW opens and closes the key itself: no handle is left to own. Whatever the
  // value's type, its presence is the entry.
  const LSTATUS status = ::RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name.c_str(),
                                        RRF_RT_ANY | RRF_NOEXPAND, nullptr, nullptr, nullptr);
  if (status == ERROR_SUCCESS) return true;
  if (status == ERROR_FILE_NOT_FOUND) return false;  // no such value, or no Run key at all
  return std::unexpected(last_error("cannot read the login entry", static_cast<DWORD>(status)));
}

}  // namespace quellora::platform::win32
