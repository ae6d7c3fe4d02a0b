#pragma once
// Which tray a configured entry gets: the notification-area item on the session bus when there
// is a bus and the item can be put on it, else a tray that keeps its state only in memory, so
// that startup and the menu wiring work the same either way.

#include <gio/gio.h>

#include <string>

#include "platform/builder.hpp"
#include "platform/gtk/dbus/dbus_menu.hpp"
#include "platform/tray.hpp"

namespace quellora::platform::gtk {

// `bus` may be null; `assets` gives the icon's picture by the entry's path, `icon_name` names it
// in the desktop's icon theme.
TrayPtr make_tray(GDBusConnection* bus, const TrayConfig& config, const AssetResolver& assets,
                  std::string icon_name, MenuClick on_click);

}  // namespace quellora::platform::gtk
