#include "platform/win32/test_remote.hpp"

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/windows/wide_text.hpp"

namespace quellora::platform::win32 {
namespace {

using windows::utf8_of_wide;
using windows::wide_of;

template <class Function>
Function engine_function(const char* name) {
  const HMODULE engine = ::GetModuleHandleW(L"WebView2Loader.dll");
  return engine
             ? reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(engine, name)))
             : nullptr;
}

std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find('\n', start);
    lines.emplace_back(text.substr(start, end - start));
    if (end == std::string_view::npos) return lines;
    start = end + 1;
  }
}

std::string read_log(const char* name) {
  using Read = std::size_t (*)(char*, std::size_t);
  const auto read = engine_function<Read>(name);
  if (!read) return {};
  std::string text(read(nullptr, 0), '\0');
  read(text.data(), text.size());
  return text;
}

// The popup menu open now: one line per entry, its text, whether it can be chosen and the
// middle of its place on the screen (where a click chooses it), tab-separated.
std::string open_popup() {
  HWND popup = nullptr;
  do popup = ::FindWindowExW(nullptr, popup, L"#32768", nullptr);
  while (popup && !::IsWindowVisible(popup));
  if (!popup) return {};
  const auto menu = reinterpret_cast<HMENU>(::SendMessageW(popup, MN_GETHMENU, 0, 0));
  std::string text;
  for (int item = 0; item < ::GetMenuItemCount(menu); ++item) {
    const UINT state = ::GetMenuState(menu, static_cast<UINT>(item), MF_BYPOSITION);
    wchar_t label[512] = {};
    if (!(state & MF_SEPARATOR))
      ::GetMenuStringW(menu, static_cast<UINT>(item), label, std::size(label), MF_BYPOSITION);
    RECT place{};
    ::GetMenuItemRect(nullptr, menu, static_cast<UINT>(item), &place);
    text += (state & MF_SEPARATOR) ? std::string("-") : utf8_of_wide(label);
    text += (state & MF_GRAYED) ? "\tdisabled\t" : "\tenabled\t";
    text += std::to_string((place.left + place.right) / 2) + "," +
            std::to_string((place.top + place.bottom) / 2) + "\n";
  }
  return text;
}

LRESULT run(const std::vector<std::string>& lines, std::string& answer) {
  const std::string& command = lines[1];
  if (command == "log") {
    answer = read_log("recording_log");
    return 0;
  }
  if (command == "clear") {
    using Clear = void (*)();
    const auto clear = engine_function<Clear>("recording_clear");
    if (!clear) return -1;
    clear();
    return 0;
  }
  if (command == "popup") {
    answer = open_popup();
    return answer.empty() ? -1 : 0;
  }
  if (command == "key" && lines.size() == 3) {
    using Key = int (*)(int, unsigned);
    const auto key = engine_function<Key>("raise_key");
    return key ? key(0, static_cast<unsigned>(std::stoul(lines[2]))) : -1;
  }
  // resource METHOD ADDRESS ORIGIN BODY: a page's request to the built-in origin or the
  // channel, with the Origin header the engine would set ("-": none).
  if (command == "resource" && lines.size() >= 6) {
    using Resource =
        int (*)(const wchar_t*, const wchar_t*, const wchar_t*, const char*, std::size_t);
    const auto resource = engine_function<Resource>("raise_resource");
    if (!resource) return -1;
    const std::wstring headers = lines[4] == "-" ? L"" : L"Origin: " + wide_of(lines[4]) + L"\r\n";
    std::string body = lines[5];
    for (std::size_t i = 6; i < lines.size(); ++i) body += "\n" + lines[i];
    const int status = resource(wide_of(lines[2]).c_str(), wide_of(lines[3]).c_str(),
                                headers.c_str(), body.data(), body.size());
    answer = read_log("recording_response");
    return status;
  }
  return -1;
}

}  // namespace

LRESULT answer_test_remote(const COPYDATASTRUCT& data) {
  const std::string_view text(static_cast<const char*>(data.lpData), data.cbData);
  const auto lines = lines_of(text);
  if (lines.size() < 2) return -1;
  std::string answer;
  const LRESULT result = run(lines, answer);
  std::ofstream(std::filesystem::path(wide_of(lines[0])), std::ios::binary) << answer;
  return result;
}

}  // namespace quellora::platform::win32
