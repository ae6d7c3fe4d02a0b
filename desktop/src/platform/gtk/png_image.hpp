#pragma once
// The one PNG decoder of the backend: the window's icons and the tray's pixmap both come from
// the PNG files the program carries.

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <string_view>

#include "platform/gtk/gobject_ref.hpp"

namespace quellora::platform::gtk {

// The picture of a whole, valid PNG file; nothing for anything else.
GRef<GdkPixbuf> decode_png(std::string_view bytes);

}  // namespace quellora::platform::gtk
