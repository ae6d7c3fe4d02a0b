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

// What follows a window's event (true stops what the event would otherwise do). Closing hides
// the window while a notification-area host shows the tray icon, and minimises it while none
// does (failures are ignored); the window is never destroyed. Ctrl+Q in the window leaves the
// program like the tray's "Quit Quellora"; every other key goes to the page. Every download is
// refused. `window` is null once the window is gone.
bool window_event_rule(platform::Application& app, const platform::WindowPtr& window,
                       const platform::WindowEvent& event);

// Gives the window `window_event_rule` as its event handler.
void install_window_rules(platform::Application& app, const platform::WindowPtr& window);

// True when the tray icon exists and a notification-area host shows it.
bool tray_is_shown(platform::Application& app);

// The window labelled "main", or null.
platform::WindowPtr find_main_window(platform::Application& app);

}  // namespace quellora::app
