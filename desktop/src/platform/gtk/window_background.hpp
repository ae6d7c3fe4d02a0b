#pragma once
// The colour a window shows until its page paints: on the toplevel (through a style rule) and
// in the web view itself, so no white flash comes before the first frame.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "platform/app_config.hpp"

namespace quellora::platform::gtk {

void paint_background(GtkWindow* window, WebKitWebView* view, const Rgba& colour);

}  // namespace quellora::platform::gtk
