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

// Closing only hides the window (a failure to hide is ignored); the window is never destroyed.
void install_close_rule(const shell::WindowPtr& window);

// The window labelled "main", or null.
shell::WindowPtr find_main_window(shell::Application& app);

}  // namespace quellora::app
