#pragma once
// The program started again in place of this process: the same program file (its path as read
// at startup, so after an update the new file), with the same arguments.

namespace quellora::platform::gtk {

// Replaces the process; exits with 127 when the program cannot be started.
[[noreturn]] void restart_program();

}  // namespace quellora::platform::gtk
