#pragma once
// What runs once when the event loop starts: the offline queue is loaded before any page can
// ask for it, and the main window exists before the tray menu can act on it.

#include "base/error.hpp"
#include "lib/host.hpp"
#include "platform/application.hpp"

namespace quellora::app {

// The stop text when the configuration has no window entry labelled "main".
inline constexpr const char* kStopMainWindowConfig = "the main window config";

// Loads `host`'s queue, creates the main window with its rules, then sets up the tray.
// Returns the first error. A configuration without the main window entry is not an error but
// a stop: its text goes to `host.setup_stop` and the hook fails with it.
base::Result<void> setup_hook(platform::Application& app, Host& host);

}  // namespace quellora::app
