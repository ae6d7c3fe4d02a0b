#pragma once
// The icon itself over org.kde.StatusNotifierItem: served at /StatusNotifierItem under the
// name "org.kde.StatusNotifierItem-<pid>-<n>", registered with org.kde.StatusNotifierWatcher
// whenever one is (or later becomes) present. ItemIsMenu is true, so a host opens the menu
// (at the path it is given) on a left click as on a right one; the item's own activation
// methods do nothing.

#include <gio/gio.h>

#include <memory>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "platform/gtk/gobject_ref.hpp"

namespace quellora::platform::gtk {

// One icon image for the bus: ARGB32 pixels in network byte order.
struct IconPixmap {
  int width = 0;
  int height = 0;
  std::string argb;
};

// What the host shows of the item.
struct ItemLook {
  std::string id;
  std::string title;
  std::string tooltip;
  std::string icon_png;  // the icon's PNG bytes ("" or undecodable: no pixmap)
  std::string menu_path;
};

class StatusNotifierItem {
 public:
  static Result<std::unique_ptr<StatusNotifierItem>> serve(GDBusConnection* bus, ItemLook look);
  ~StatusNotifierItem();
  StatusNotifierItem(const StatusNotifierItem&) = delete;
  StatusNotifierItem& operator=(const StatusNotifierItem&) = delete;

  void set_tooltip(std::string text);
  // Names the icon in the desktop's icon theme; hosts prefer it to the pixmap ("": none).
  void set_icon_name(std::string name) { icon_name_ = std::move(name); }

  // A StatusNotifierWatcher is on the bus.
  bool watcher_present() const { return watcher_present_; }
  // The bus name the item is served under.
  const std::string& bus_name() const { return bus_name_; }

 private:
  StatusNotifierItem() = default;

  GVariant* property(const char* name) const;
  GVariant* pixmaps() const;
  void register_with_watcher();

  static void on_method(GDBusConnection*, const char*, const char*, const char*, const char*,
                        GVariant*, GDBusMethodInvocation*, gpointer);
  static GVariant* on_get_property(GDBusConnection*, const char*, const char*, const char*,
                                   const char*, GError**, gpointer);
  static void on_name_acquired(GDBusConnection*, const char*, gpointer);
  static void on_watcher_appeared(GDBusConnection*, const char*, const char*, gpointer);
  static void on_watcher_vanished(GDBusConnection*, const char*, gpointer);

  GRef<GDBusConnection> bus_;
  std::string id_;
  std::string title_;
  std::string tooltip_;
  std::string icon_name_;
  std::string menu_path_;
  std::string bus_name_;
  std::vector<IconPixmap> icon_;
  guint object_id_ = 0;
  guint name_owner_id_ = 0;
  guint watcher_watch_id_ = 0;
  bool name_acquired_ = false;
  bool watcher_present_ = false;
};

}  // namespace quellora::platform::gtk
