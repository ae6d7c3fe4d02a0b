#include "platform/win32/stop_message.hpp"

#include <windows.h>

#include "platform/os/windows/wide_text.hpp"

namespace quellora::platform::win32 {

void show_stop_message(std::string_view title, std::string_view text) {
  const std::wstring caption = windows::wide_of(title);
  const std::wstring message = windows::wide_of(text);
  ::MessageBoxW(nullptr, message.c_str(), caption.c_str(), MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

}  // namespace quellora::platform::win32
