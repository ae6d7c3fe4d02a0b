#pragma once
// The D-Bus interfaces the backend serves, each described by its own introspection file beside
// the code (status_notifier_item.xml, dbus_menu.xml, toggle.xml) that the build embeds.

#include <gio/gio.h>

#include <string_view>

namespace quellora::platform::gtk {

std::string_view status_notifier_item_xml();
std::string_view dbus_menu_xml();
std::string_view toggle_xml();

// The first interface an introspection text describes; nullptr when the text does not parse.
// Parse each text once and keep the answer in a static: it is never freed.
GDBusInterfaceInfo* interface_info(std::string_view xml);

}  // namespace quellora::platform::gtk
