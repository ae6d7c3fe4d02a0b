#include "platform/win32/webview/engine_text.hpp"

#include <objbase.h>

#include <cstdio>
#include <cwchar>

#include "platform/os/windows/wide_text.hpp"

namespace quellora::platform::win32 {

std::string take_engine_text(LPWSTR text) {
  if (!text) return {};
  std::string utf8 = windows::utf8_of_wide(text);
  ::CoTaskMemFree(text);
  return utf8;
}

LPWSTR engine_text_copy(std::wstring_view text) {
  auto* copy = static_cast<LPWSTR>(::CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
  if (!copy) return nullptr;
  std::wmemcpy(copy, text.data(), text.size());
  copy[text.size()] = L'\0';
  return copy;
}

Error hresult_error(std::string_view what, HRESULT result) {
  wchar_t* text = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(result), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message(text ? text : L"", length);
  if (text) ::LocalFree(text);
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                              message.back() == L' ' || message.back() == L'.'))
    message.pop_back();
  char code[32];
  std::snprintf(code, sizeof code, "HRESULT 0x%08lX", static_cast<unsigned long>(result));
  std::string out(what);
  out += ": ";
  if (!message.empty())
    out += windows::utf8_of_wide(message) + " (" + code + ")";
  else
    out += code;
  return {out};
}

Result<void> check(HRESULT result, std::string_view what) {
  if (SUCCEEDED(result)) return {};
  return std::unexpected(hresult_error(what, result));
}

}  // namespace quellora::platform::win32
