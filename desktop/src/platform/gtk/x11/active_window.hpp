#pragma once
// The X11 window manager's idea of the active window (_NET_ACTIVE_WINDOW on the root window).
// GTK's own focus flag turns false while a global key grab is active, which would make the
// hotkey unable to tell that its window is in front.

#include <gtk/gtk.h>

#include <optional>

namespace quellora::platform::gtk {

// Whether the window manager names `window` as active; nothing when the display is not X11,
// the window is not realised, or no window manager says.
std::optional<bool> window_manager_says_active(GtkWindow* window);

}  // namespace quellora::platform::gtk
