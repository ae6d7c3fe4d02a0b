// The end-to-end tests' eyes inside Wine: reads what X cannot show of the program's windows,
// from outside the program, with the system's own cross-process calls (the texts travel as
// WM_GETTEXT, which the system carries between processes). Prints one line per fact.
//
// Usage: wine_probe message-box TITLE     the text of the message box titled TITLE, then OK
//        wine_probe window CLASS           "visible focused minimised" of the first such window
//        wine_probe text CLASS             the window's own text (a caption, or a test build's
//                                          description of its state)
//        wine_probe texts CLASS            the texts of every top-level window of that class, one
//                                          a line (no wait)
//        wine_probe close CLASS            asks the window to close, as its close button does
//        wine_probe activate CLASS         brings the window to the front
//        wine_probe send CLASS LINE...      a test build's remote (platform/win32/test_remote.hpp)
//                                          through the message window of class CLASS: prints
//                                          the command's number, then its answer
// Each waits up to 20 s for the window; exit 1 when it never comes.
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <fstream>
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
  const LRESULT length =
      ::SendMessageW(window, WM_GETTEXT, std::size(buffer), reinterpret_cast<LPARAM>(buffer));
  return utf8_of_wide(std::wstring_view(buffer, static_cast<std::size_t>(length)));
}

}  // namespace

// Sends the lines to the program's test remote, with a file of our own for the answer.
int send(const std::wstring& window_class, int count, char** lines) {
  const HWND window = wait_for(window_class, nullptr);
  if (!window) {
    std::cerr << "wine_probe: no window of that class\n";
    return 1;
  }
  wchar_t folder[MAX_PATH] = {}, file[MAX_PATH] = {};
  ::GetTempPathW(MAX_PATH, folder);
  ::GetTempFileNameW(folder, L"qrp", 0, file);
  std::string text = utf8_of_wide(file);
  for (int i = 0; i < count; ++i) text += std::string("\n") + lines[i];
  COPYDATASTRUCT data{0, static_cast<DWORD>(text.size()), text.data()};
  DWORD_PTR result = 0;
  if (!::SendMessageTimeoutW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_NORMAL,
                             20000, &result)) {
    std::cerr << "wine_probe: the program did not answer (" << ::GetLastError() << ")\n";
    return 1;
  }
  std::cout << static_cast<LONG_PTR>(result) << '\n';
  std::ifstream answer(std::filesystem::path(file), std::ios::binary);
  std::cout << answer.rdbuf() << std::flush;
  answer.close();
  ::DeleteFileW(file);
  return 0;
}

int main(int argc, char** argv) {
  if (argc >= 3 && std::string_view(argv[1]) == "send")
    return send(wide_of(argv[2]), argc - 3, argv + 3);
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
  if (command == "texts") {
    for (HWND window = ::FindWindowExW(nullptr, nullptr, name.c_str(), nullptr); window;
         window = ::FindWindowExW(nullptr, window, name.c_str(), nullptr))
      std::cout << text_of(window) << '\n';
    std::cout << std::flush;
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
  if (command == "close") {
    ::PostMessageW(window, WM_CLOSE, 0, 0);
    return 0;
  }
  if (command == "activate") {
    ::SetForegroundWindow(window);
    return 0;
  }
  std::cerr << "wine_probe: unknown command\n";
  return 2;
}
