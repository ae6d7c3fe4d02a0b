/*
 * Gives a window its icon by theme name if there is one, and otherwise from those carried images
 * that can be found and decoded.
 */
#include "platform/gtk/window_icon.hpp"

#include <vector>

#include "platform/gtk/app_icon.hpp"
#include "platform/gtk/gobject_ref.hpp"
#include "platform/gtk/png_image.hpp"
#include "platform/window_rules.hpp"

namespace quellora::platform::gtk {

void set_window_icon(GtkWindow* window, const std::string& identifier,
                     const AssetResolver& assets) {
  const std::string icon_name = theme_icon_name(identifier);
  if (!icon_name.empty()) {
    gtk_window_set_icon_name(window, icon_name.c_str());
    return;
  }
  if (!assets) return;
  std::vector<GRef<GdkPixbuf>> pixbufs;  // holds the images while the list points at them
  GList* icons = nullptr;
  for (std::string_view path : kWindowIconPaths)
    if (auto png = assets(path))
      if (auto pixbuf = decode_png(png->bytes)) {
        icons = g_list_append(icons, pixbuf.get());
        pixbufs.push_back(std::move(pixbuf));
      }
  // GTK takes its own references to the images, so the list and the vector can go afterwards. With
  // none decoded, the window's icon is left as it was.
  if (icons) gtk_window_set_icon_list(window, icons);
  g_list_free(icons);
}

}  // namespace quellora::platform::gtk
