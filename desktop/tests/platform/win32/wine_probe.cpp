// The end-to-end tests' eyes inside Wine: reads what X cannot show of the program's windows,
// from outside the program, with the system's own cross-process calls (the texts travel as
// WM_GETTEXT, which the system carries between processes). Prints one line per fact.
//
// Usage: wine_probe message-box TITLE     the text of the message box titled TITLE, then OK
//        wine_probe window CLASS           "visible focused minimised" of the first such window
//        wine_probe text CLASS             the window's own text (a caption, or a test build's
//                                          description of its state)
//        wine_probe activate CLASS         brings the window to the front
// Each waits up to 20 s for the window; exit 1 when it never comes.
#include <windows.h>

#include <chrono>
#include <iostream>
#include <string>
#include <string_view>
#include <thread>

#include "platform/os/windows/wide_text.hpp"

namespace {

using quellora::platform::windows::utf8_of_wide;
using quellora::platform::windows::wide_of;

HWND wait_for(const std::wstring& window_class, const wchar_t* title) {
  for (int tries = 0; tries < 200; ++tries) {
    HWND found = ::FindWindowW(window_class.c_str(), title);
    if (!found) found = ::FindWindowExW(HWND_MESSAGE, nullptr, window_class.c_str(), title);
    if (found) return found;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return nullptr;
}

std::string text_of(HWND window) {
  wchar_t buffer[4096] = {};
  const LRESULT length = ::SendMessageW(window, WM_GETTEXT, std::size(buffer),
                                        reinterpret_cast<LPARAM>(buffer));
  return utf8_of_wide(std::wstring_view(buffer, static_cast<std::size_t>(length)));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: wine_probe message-box|window|text|activate NAME\n";
    return 2;
  }
  const std::string_view command = argv[1];
  const std::wstring name = wide_of(argv[2]);
  if (command == "message-box") {
    const HWND box = wait_for(L"#32770", name.c_str());
    if (!box) return 1;
    // A message box's text is its static control 0xFFFF.
    std::cout << text_of(::GetDlgItem(box, 0xFFFF)) << std::endl;
    ::PostMessageW(box, WM_COMMAND, IDOK, 0);
    return 0;
  }
  const HWND window = wait_for(name, nullptr);
  if (!window) return 1;
  if (command == "window") {
    std::cout << (::IsWindowVisible(window) ? "visible" : "hidden") << ' '
              << (::GetForegroundWindow() == window ? "focused" : "unfocused") << ' '
              << (::IsIconic(window) ? "minimised" : "normal") << std::endl;
    return 0;
  }
  if (command == "text") {
    std::cout << text_of(window) << std::endl;
    return 0;
  }
  if (command == "activate") {
    ::SetForegroundWindow(window);
    return 0;
  }
  std::cerr << "wine_probe: unknown command\n";
  return 2;
}
