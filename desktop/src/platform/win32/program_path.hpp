#pragma once
// This program's own file, read once at startup, and starting it again.

#include <filesystem>

namespace quellora::platform::win32 {

const std::filesystem::path& program_path();

// Starts the program's file again with this process's arguments, then ends this process (exit
// code 127 when the new one cannot start).
[[noreturn]] void restart_program();

}  // namespace quellora::platform::win32
