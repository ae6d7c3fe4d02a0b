#pragma once
// Leaving the program on purpose: the tray's "Quit Quellora" and Ctrl+Q in the window.

#include "platform/application.hpp"

namespace quellora::app {

// Asks the event loop to end with code 0, without confirmation; when the request cannot be
// delivered, the process ends at once with the same code.
void quit(platform::Application& app);

}  // namespace quellora::app
