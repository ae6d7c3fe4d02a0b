#include "support/linux_python.hpp"

#ifdef _WIN32
#include <windows.h>
#else
#include <spawn.h>
extern char** environ;
#endif

#include <array>
#include <stdexcept>

namespace quellora::testing {

void start_linux_python(const std::string& script, const std::string& argument) {
  const std::string python = QUELLORA_TEST_PYTHON;
#ifdef _WIN32
  // Wine runs a Linux program given by its path on drive Z:, the root of the Linux side, and
  // hands it the other arguments as they are.
  const std::string line = "\"Z:" + python + "\" \"" + script + "\" " + argument;
  std::wstring wide(static_cast<std::size_t>(::MultiByteToWideChar(
                        CP_UTF8, 0, line.data(), static_cast<int>(line.size()), nullptr, 0)),
                    L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, line.data(), static_cast<int>(line.size()), wide.data(),
                        static_cast<int>(wide.size()));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(nullptr, wide.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
    throw std::runtime_error("cannot start " + line);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
#else
  std::array<char*, 4> argv{const_cast<char*>(python.c_str()), const_cast<char*>(script.c_str()),
                            const_cast<char*>(argument.c_str()), nullptr};
  pid_t pid = 0;
  if (::posix_spawn(&pid, python.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
    throw std::runtime_error("cannot start " + python + " " + script);
#endif
}

}  // namespace quellora::testing
