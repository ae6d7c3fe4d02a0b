#include "platform/gtk/dbus/status_notifier_item.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <unistd.h>

#include <atomic>
#include <optional>

#include "platform/gtk/dbus/interfaces.hpp"
#include "platform/gtk/guarded_callback.hpp"
#include "platform/gtk/png_image.hpp"

namespace quellora::platform::gtk {

namespace {

constexpr const char* kPath = "/StatusNotifierItem";
constexpr const char* kInterface = "org.kde.StatusNotifierItem";
constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";

// The item's pixmap: ARGB32 in network byte order, as the protocol carries it.
std::optional<IconPixmap> pixmap_of_png(const std::string& png) {
  const GRef<GdkPixbuf> picture = decode_png(png);
  GdkPixbuf* pixbuf = picture.get();
  if (pixbuf == nullptr || gdk_pixbuf_get_bits_per_sample(pixbuf) != 8) return std::nullopt;
  const int width = gdk_pixbuf_get_width(pixbuf);
  const int height = gdk_pixbuf_get_height(pixbuf);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
  const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
  std::string argb;
  argb.reserve(static_cast<std::size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const guchar* p = pixels + y * stride + x * channels;
      argb += static_cast<char>(alpha ? p[3] : 255);
      argb += static_cast<char>(p[0]);
      argb += static_cast<char>(p[1]);
      argb += static_cast<char>(p[2]);
    }
  return IconPixmap{width, height, std::move(argb)};
}

}  // namespace

Result<std::unique_ptr<StatusNotifierItem>> StatusNotifierItem::serve(GDBusConnection* bus,
                                                                      ItemLook look) {
  static GDBusInterfaceInfo* const info = interface_info(status_notifier_item_xml());
  static std::atomic<int> serial{0};
  if (bus == nullptr || info == nullptr) return fail("no session bus for the tray icon");

  std::unique_ptr<StatusNotifierItem> item(new StatusNotifierItem());
  item->bus_ = GRef<GDBusConnection>::retain(bus);
  item->id_ = std::move(look.id);
  item->title_ = std::move(look.title);
  item->tooltip_ = std::move(look.tooltip);
  item->menu_path_ = std::move(look.menu_path);
  if (auto decoded = pixmap_of_png(look.icon_png)) item->icon_.push_back(std::move(*decoded));

  static const GDBusInterfaceVTable vtable = {
      &StatusNotifierItem::on_method, &StatusNotifierItem::on_get_property, nullptr, {}};
  g_autoptr(GError) error = nullptr;
  item->object_id_ =
      g_dbus_connection_register_object(bus, kPath, info, &vtable, item.get(), nullptr, &error);
  if (item->object_id_ == 0)
    return fail(error != nullptr ? error->message : "cannot export the tray icon");

  item->bus_name_ =
      "org.kde.StatusNotifierItem-" + std::to_string(::getpid()) + "-" + std::to_string(++serial);
  item->name_owner_id_ = g_bus_own_name_on_connection(
      bus, item->bus_name_.c_str(), G_BUS_NAME_OWNER_FLAGS_NONE,
      &StatusNotifierItem::on_name_acquired, nullptr, item.get(), nullptr);
  item->watcher_watch_id_ = g_bus_watch_name_on_connection(
      bus, kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE, &StatusNotifierItem::on_watcher_appeared,
      &StatusNotifierItem::on_watcher_vanished, item.get(), nullptr);
  return item;
}

StatusNotifierItem::~StatusNotifierItem() {
  if (watcher_watch_id_ != 0) g_bus_unwatch_name(watcher_watch_id_);
  if (name_owner_id_ != 0) g_bus_unown_name(name_owner_id_);
  if (object_id_ != 0) g_dbus_connection_unregister_object(bus_.get(), object_id_);
}

void StatusNotifierItem::set_tooltip(std::string text) {
  tooltip_ = std::move(text);
  g_dbus_connection_emit_signal(bus_.get(), nullptr, kPath, kInterface, "NewToolTip", nullptr,
                                nullptr);
}

GVariant* StatusNotifierItem::pixmaps() const {
  GVariantBuilder list;
  g_variant_builder_init(&list, G_VARIANT_TYPE("a(iiay)"));
  for (const IconPixmap& p : icon_) {
    GVariant* bytes =
        g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, p.argb.data(), p.argb.size(), sizeof(char));
    g_variant_builder_add(&list, "(ii@ay)", p.width, p.height, bytes);
  }
  return g_variant_builder_end(&list);
}

GVariant* StatusNotifierItem::property(const char* name) const {
  const std::string_view n(name);
  if (n == "Category") return g_variant_new_string("ApplicationStatus");
  if (n == "Id") return g_variant_new_string(id_.c_str());
  if (n == "Title") return g_variant_new_string(title_.c_str());
  if (n == "Status") return g_variant_new_string("Active");
  if (n == "WindowId") return g_variant_new_int32(0);
  if (n == "IconPixmap") return pixmaps();
  if (n == "OverlayIconPixmap" || n == "AttentionIconPixmap")
    return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0);
  if (n == "IconName") return g_variant_new_string(icon_name_.c_str());
  if (n == "IconThemePath" || n == "OverlayIconName" || n == "AttentionIconName" ||
      n == "AttentionMovieName")
    return g_variant_new_string("");
  if (n == "ToolTip") return g_variant_new("(s@a(iiay)ss)", "", pixmaps(), tooltip_.c_str(), "");
  if (n == "ItemIsMenu") return g_variant_new_boolean(TRUE);
  if (n == "Menu") return g_variant_new_object_path(menu_path_.c_str());
  return nullptr;
}

void StatusNotifierItem::register_with_watcher() {
  if (!name_acquired_ || !watcher_present_) return;
  // Fire and forget: without a watcher the item simply stays unseen.
  g_dbus_connection_call(bus_.get(), kWatcherName, "/StatusNotifierWatcher", kWatcherName,
                         "RegisterStatusNotifierItem", g_variant_new("(s)", bus_name_.c_str()),
                         nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
}

void StatusNotifierItem::on_method(GDBusConnection*, const char*, const char*, const char*,
                                   const char* method, GVariant*, GDBusMethodInvocation* call,
                                   gpointer) {
  guarded([&] {
    // Activation is left to the host, which opens the menu (ItemIsMenu); scrolling does nothing.
    const std::string_view name(method);
    if (name == "ContextMenu" || name == "Activate" || name == "SecondaryActivate" ||
        name == "Scroll")
      g_dbus_method_invocation_return_value(call, nullptr);
    else
      g_dbus_method_invocation_return_error(call, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD,
                                            "unknown method %s", method);
  });
}

GVariant* StatusNotifierItem::on_get_property(GDBusConnection*, const char*, const char*,
                                              const char*, const char* name, GError** error,
                                              gpointer self) {
  return guarded<GVariant*>(nullptr, [&]() -> GVariant* {
    GVariant* value = static_cast<StatusNotifierItem*>(self)->property(name);
    if (value == nullptr)
      g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", name);
    return value;
  });
}

void StatusNotifierItem::on_name_acquired(GDBusConnection*, const char*, gpointer self_data) {
  guarded([&] {
    auto* self = static_cast<StatusNotifierItem*>(self_data);
    self->name_acquired_ = true;
    self->register_with_watcher();
  });
}

void StatusNotifierItem::on_watcher_appeared(GDBusConnection*, const char*, const char*,
                                             gpointer self_data) {
  guarded([&] {
    // Also when a watcher restarts: the new one knows nothing of us yet.
    auto* self = static_cast<StatusNotifierItem*>(self_data);
    self->watcher_present_ = true;
    self->register_with_watcher();
  });
}

void StatusNotifierItem::on_watcher_vanished(GDBusConnection*, const char*, gpointer self_data) {
  static_cast<StatusNotifierItem*>(self_data)->watcher_present_ = false;
}

}  // namespace quellora::platform::gtk
