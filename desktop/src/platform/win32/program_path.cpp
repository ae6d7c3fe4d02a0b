#include "platform/win32/program_path.hpp"

#include <windows.h>

#include <string>

namespace quellora::platform::win32 {
namespace {

std::filesystem::path read_program_path() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

}  // namespace

const std::filesystem::path& program_path() {
  static const std::filesystem::path path = read_program_path();
  return path;
}

void restart_program() {
  // The same command line as this start, given to the program's file as read at startup: after
  // an update, the new file runs.
  std::wstring command_line = ::GetCommandLineW();
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  const std::wstring& program = program_path().native();
  if (!::CreateProcessW(program.empty() ? nullptr : program.c_str(), command_line.data(), nullptr,
                        nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    ::ExitProcess(127);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  ::ExitProcess(0);
}

}  // namespace quellora::platform::win32
