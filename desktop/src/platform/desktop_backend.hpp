#pragma once
// The desktop backend of the target system, as the program's entry point and its options see
// it. Declared here, free of toolkit types; each backend folder implements it once
// (`platform/gtk/desktop_backend.cpp`, `platform/win32/`), and the build links the one the
// target system picks.

#include <memory>
#include <string_view>

#include "base/error.hpp"
#include "platform/builder.hpp"
#include "platform/toggle.hpp"

namespace quellora::platform {

// The backend that builds the program's application (its display is opened by `build`).
std::unique_ptr<Backend> make_desktop_backend();

// The program's options answer on the console it was started from: a program without a console
// of its own (Windows) joins its parent's; elsewhere the standard streams are already there.
void connect_console();

// A stop at startup (its text and a line feed), where the user sees it: the standard error
// stream, or a message box titled with the product's name where the program has no console
// (Windows).
void show_startup_stop(std::string_view product_name, std::string_view text);

// `quellora --toggle`: asks the running copy of this program (found by `identifier`) to do what
// the hotkey does. `no_program` when none runs; an error for the user when whatever answers
// for the identifier is not this program or does not answer. (`toggle_exit_status` turns the
// answer into the caller's exit status.)
Result<ToggleSent> send_toggle(std::string_view identifier);

}  // namespace quellora::platform
