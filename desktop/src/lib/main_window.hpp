#pragma once
// The application's only window, created once by the setup hook and found by its label.

#include "base/error.hpp"
#include "platform/app_config.hpp"
#include "platform/application.hpp"
#include "platform/window.hpp"

namespace quellora::app {

// What the window is built from: its configuration entry with the page bridge script and the
// navigation and new-window rules attached.
platform::WindowSpec main_window_spec(platform::Application& app,
                                      const platform::WindowConfig& entry);

// Creates the main window from `entry`; the error is the shell's.
base::Result<platform::WindowPtr> create_main_window(platform::Application& app,
                                                     const platform::WindowConfig& entry);

// Closing hides the window while a notification-area host shows the tray icon, and minimises
// it while none does (failures are ignored); the window is never destroyed. The quit shortcut
// in the window leaves the program like the tray's "Quit Quellora".
void install_close_rule(platform::Application& app, const platform::WindowPtr& window);

// True when the tray icon exists and a notification-area host shows it.
bool tray_is_shown(platform::Application& app);

// The window labelled "main", or null.
platform::WindowPtr find_main_window(platform::Application& app);

}  // namespace quellora::app
