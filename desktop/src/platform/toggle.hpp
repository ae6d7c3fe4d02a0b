#pragma once
// `quellora --toggle`, whatever carries it between the two processes: what it means in the
// running program, which running process counts as this program, and what the short-lived
// caller exits with.

#include <optional>
#include <ostream>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "platform/application.hpp"
#include "platform/builder.hpp"

namespace quellora::platform {

// In the running program: what the hotkey does, a press and a release of every hotkey.
void toggle_hotkeys(const std::vector<HotkeyBinding>& hotkeys, Application& app);

// Whether the process that answers for the program's name runs this program: the very same
// file (`same_file`), the file at the same place (a package update replaced it since the other
// process started), or a copy of it under the same file name elsewhere (the installed program
// and a build of it). Paths as the system names the programs' files.
bool runs_this_program(bool same_file, std::string_view own_path, std::string_view their_path);

// In the caller: how the request went.
enum class ToggleSent { delivered, no_program };

// The caller's exit status: 0 when the running program took the request; 1, with the reason on
// `errors`, when it could not be delivered (the name's owner is another program, or hangs);
// nothing when no program runs, so the caller starts one.
std::optional<int> toggle_exit_status(const Result<ToggleSent>& sent, std::ostream& errors);

}  // namespace quellora::platform
