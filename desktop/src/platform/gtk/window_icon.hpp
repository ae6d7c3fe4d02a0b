#pragma once
// A window's icon: the icon theme's under the app id when the program is installed; else the
// images the program carries (platform::kWindowIconPaths), decoded.

#include <gtk/gtk.h>

#include <string>

#include "platform/builder.hpp"

namespace quellora::platform::gtk {

void set_window_icon(GtkWindow* window, const std::string& identifier, const AssetResolver& assets);

}  // namespace quellora::platform::gtk
