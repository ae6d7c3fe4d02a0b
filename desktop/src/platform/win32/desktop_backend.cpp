// The Win32 backend as the target system's desktop backend.
#include "platform/desktop_backend.hpp"

#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/os/windows/wide_text.hpp"
#include "platform/win32/handles.hpp"
#include "platform/win32/host_application.hpp"
#include "platform/win32/program_path.hpp"
#include "platform/win32/stop_message.hpp"
#include "platform/win32/win32_backend.hpp"

namespace quellora::platform {
namespace {

// The file of the process that owns `window`, or nothing.
std::wstring program_of(HWND window) {
  DWORD process_id = 0;
  ::GetWindowThreadProcessId(window, &process_id);
  win32::KernelHandle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process_id));
  if (!process) return {};
  std::wstring path(32768, L'\0');
  DWORD length = static_cast<DWORD>(path.size());
  if (!::QueryFullProcessImageNameW(process.get(), 0, path.data(), &length)) return {};
  path.resize(length);
  return path;
}

}  // namespace

std::unique_ptr<Backend> make_desktop_backend() { return std::make_unique<win32::Win32Backend>(); }

void connect_console() {
  // Output already going somewhere (a pipe, a file, Wine's terminal) stays there.
  const HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
  if (output && output != INVALID_HANDLE_VALUE) return;
  if (!::AttachConsole(ATTACH_PARENT_PROCESS)) return;
  (void)std::freopen("CONOUT$", "w", stdout);
  (void)std::freopen("CONOUT$", "w", stderr);
}

void show_startup_stop(std::string_view product_name, std::string_view text) {
  while (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  win32::show_stop_message(product_name, text);
}

Result<ToggleSent> send_toggle(std::string_view identifier) {
  // The running copy's message window carries the identifier as its class.
  const std::wstring window_class = windows::wide_of(identifier);
  const HWND running = ::FindWindowExW(HWND_MESSAGE, nullptr, window_class.c_str(), nullptr);
  if (!running) return ToggleSent::no_program;
  const std::wstring theirs = program_of(running);
  const std::wstring& ours = win32::program_path().native();
  if (!runs_this_program(false, windows::utf8_of_wide(ours), windows::utf8_of_wide(theirs)))
    return fail("another program answers for " + std::string(identifier));
  if (!::PostMessageW(running, win32::kToggleMessage, 0, 0))
    return fail("the running Quellora does not answer");
  return ToggleSent::delivered;
}

}  // namespace quellora::platform
