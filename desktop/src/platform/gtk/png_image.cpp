#include "platform/gtk/png_image.hpp"

namespace quellora::platform::gtk {

GRef<GdkPixbuf> decode_png(std::string_view bytes) {
  auto loader = GRef<GdkPixbufLoader>::adopt(gdk_pixbuf_loader_new_with_type("png", nullptr));
  if (!loader) return {};
  const bool written = gdk_pixbuf_loader_write(
      loader.get(), reinterpret_cast<const guchar*>(bytes.data()), bytes.size(), nullptr);
  // Closed even after a failed write: a loader must be closed before it is released.
  const bool closed = gdk_pixbuf_loader_close(loader.get(), nullptr);
  if (!written || !closed) return {};
  return GRef<GdkPixbuf>::retain(gdk_pixbuf_loader_get_pixbuf(loader.get()));
}

}  // namespace quellora::platform::gtk
