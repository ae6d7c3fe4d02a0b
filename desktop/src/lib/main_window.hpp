#pragma once
// The application's only window, created once by the setup hook and found by its label.

#include "shell/app_config.hpp"
#include "shell/application.hpp"
#include "shell/error.hpp"
#include "shell/window.hpp"

namespace quellora::app {

// What the window is built from: its configuration entry with the page bridge script and the
// navigation and new-window rules attached.
shell::WindowSpec main_window_spec(shell::Application& app, const shell::WindowConfig& entry);

// Creates the main window from `entry`; the error is the shell's.
shell::Result<shell::WindowPtr> create_main_window(shell::Application& app,
                                                   const shell::WindowConfig& entry);

// Closing hides the window while a notification-area host shows the tray icon, and minimises
// it while none does (failures are ignored); the window is never destroyed. The quit shortcut
// in the window leaves the program like the tray's "Quit Quellora".
void install_close_rule(shell::Application& app, const shell::WindowPtr& window);

// True when the tray icon exists and a notification-area host shows it.
bool tray_is_shown(shell::Application& app);

// The window labelled "main", or null.
shell::WindowPtr find_main_window(shell::Application& app);

}  // namespace quellora::app
