#pragma once
// The tray a configured entry gets here: the notification-area item on the session bus when
// there is a bus and the item can be put on it, else the platform's fallback
// (`platform::shown_or_kept`).

#include <gio/gio.h>

#include <string>

#include "platform/builder.hpp"
#include "platform/gtk/dbus/dbus_menu.hpp"
#include "platform/tray.hpp"

namespace quellora::platform::gtk {

// `bus` may be null; `identity` gives the title an entry without one shows, `assets` the icon's
// picture by the entry's path, `icon_name` names it in the desktop's icon theme.
TrayPtr make_tray(GDBusConnection* bus, const TrayConfig& config, const Identity& identity,
                  const AssetResolver& assets, std::string icon_name, MenuClick on_click);

}  // namespace quellora::platform::gtk
