#pragma once
// The program's options. Without any, the program runs; the others do their job and exit.

#include <optional>
#include <ostream>

namespace quellora::command_line {

// Handles argv: nothing when the program should start (also --toggle with no program
// running), else the exit status of an option that did its work (--help, --version, --toggle,
// --install-user, --uninstall-user) or of a wrong one.
std::optional<int> handle(int argc, const char* const* argv, std::ostream& out,
                          std::ostream& errors);

}  // namespace quellora::command_line
