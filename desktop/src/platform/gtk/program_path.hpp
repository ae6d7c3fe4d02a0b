#pragma once
// Where the running program's file lives. Read once, early: after an update has been renamed
// over it, the kernel's link names the old, deleted file instead.

#include <filesystem>

namespace quellora::platform::gtk {

const std::filesystem::path& program_path();

}  // namespace quellora::platform::gtk
