#pragma once
// Where the running program's file lives. Read once, early: after an update has been renamed
// over it, the kernel's link names the old, deleted file instead.

#include <filesystem>

namespace quellora::shell::gtk {

const std::filesystem::path& program_path();

}  // namespace quellora::shell::gtk
