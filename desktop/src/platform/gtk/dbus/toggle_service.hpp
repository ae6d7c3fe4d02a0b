#pragma once
// `quellora --toggle` served on the session bus through `BusToggle` (bus_toggle.hpp): the
// caller's activation token is handed on, then the toggle does what it means
// (`platform::toggle_hotkeys`).

#include <gio/gio.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/application.hpp"
#include "platform/builder.hpp"
#include "platform/gtk/dbus/bus_toggle.hpp"

namespace quellora::platform::gtk {

// Null when there is nothing to serve (no hotkey, no bus) or the bus refuses it: the program
// still runs, only the command cannot reach it. `hotkeys` and `app` outlive the service;
// `on_token` gets the activation token a caller sends.
std::unique_ptr<BusToggle> serve_toggle(GDBusConnection* bus, const std::string& identifier,
                                        const std::vector<HotkeyBinding>& hotkeys, Application& app,
                                        std::function<void(std::string)> on_token);

}  // namespace quellora::platform::gtk
