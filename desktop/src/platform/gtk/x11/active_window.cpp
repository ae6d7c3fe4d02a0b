/*
 * Reads the active window's id from a property of the X root window and compares it with the given
 * window's id.
 */
#include "platform/gtk/x11/active_window.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

namespace quellora::platform::gtk {

std::optional<bool> window_manager_says_active(GtkWindow* window) {
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window));
  GdkDisplay* display = gdk_display_get_default();
  if (!gdk_window || !display || !GDK_IS_X11_DISPLAY(display)) return std::nullopt;
  Display* x = GDK_DISPLAY_XDISPLAY(display);
  const Atom active = gdk_x11_get_xatom_by_name_for_display(display, "_NET_ACTIVE_WINDOW");
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, remaining = 0;
  unsigned char* data = nullptr;
  // A trapped X error makes the answer nullopt; untrapped, GDK's default handler would end the
  // program.
  gdk_x11_display_error_trap_push(display);
  const int status = XGetWindowProperty(x, DefaultRootWindow(x), active, 0, 1, False, XA_WINDOW,
                                        &type, &format, &count, &remaining, &data);
  const int error = gdk_x11_display_error_trap_pop(display);
  std::optional<bool> answer;
  // Xlib hands over format 32 items as longs, even where a long has 64 bits, and ::Window is an
  // unsigned long, so the cast fits. An id of 0, meaning no active window, yields false rather
  // than nullopt.
  if (status == Success && error == 0 && type == XA_WINDOW && format == 32 && count == 1 && data)
    answer = *reinterpret_cast<::Window*>(data) == GDK_WINDOW_XID(gdk_window);
  if (data) XFree(data);
  return answer;
}

}  // namespace quellora::platform::gtk
