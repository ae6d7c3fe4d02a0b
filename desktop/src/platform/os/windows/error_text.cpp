#include "platform/os/error_text.hpp"

#include <windows.h>

#include <string>

#include "platform/os/windows/wide_text.hpp"

namespace quellora::platform::os {

base::Error error_text(int code) {
  wchar_t* text = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message(text ? text : L"", length);
  if (text) ::LocalFree(text);
  // The system's texts end in a full stop and a line break; Linux's have neither.
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                              message.back() == L' ' || message.back() == L'.'))
    message.pop_back();
  if (message.empty()) message = L"Unknown error";
  return {windows::utf8_of_wide(message) + " (os error " + std::to_string(code) + ")"};
}

// The C library's numbers (the standard library's file functions report some of these) have
// their own texts; the system's numbers take the system's.
base::Error error_text(const std::error_code& code) {
  if (code.category() == std::system_category()) return error_text(code.value());
  return {code.message() + " (os error " + std::to_string(code.value()) + ")"};
}

}  // namespace quellora::platform::os
