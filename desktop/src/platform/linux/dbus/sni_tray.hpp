#pragma once
// The notification-area icon on the session bus: our own org.kde.StatusNotifierItem plus a
// com.canonical.dbusmenu exporter for its menu, both over GDBus.
//
// How the backend uses it (on the UI thread):
//   auto menu = make_dbus_menu(entries);                 // Application::create_menu
//   auto tray = make_sni_tray(bus, tray_config, icon_png,
//                             [&app](std::string_view id) { app.dispatch_menu_event(id); });
//   tray->set_menu(*menu);                                // exports the menu beside the item
// The item owns the name "org.kde.StatusNotifierItem-<pid>-<n>", serves /StatusNotifierItem,
// and registers with org.kde.StatusNotifierWatcher whenever one is (or later becomes)
// present. ItemIsMenu is true, so a left click opens the menu like a right click. A menu
// "clicked" event reaches `on_click` with the item's string id, on the thread whose main
// context was the default when the tray was made (the UI thread).

#include <gio/gio.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "platform/app_config.hpp"
#include "platform/linux/gtk/gobject_ref.hpp"
#include "platform/tray.hpp"

namespace quellora::platform::gtk {

using MenuClick = std::function<void(std::string_view item_id)>;

class DbusMenu;

// One icon image for the bus: ARGB32 pixels in network byte order.
struct IconPixmap {
  int width = 0;
  int height = 0;
  std::string argb;
};

class SniTray final : public Tray {
 public:
  ~SniTray() override;
  SniTray(const SniTray&) = delete;
  SniTray& operator=(const SniTray&) = delete;

  const std::string& id() const override { return id_; }
  // Takes a menu made by make_dbus_menu and exports it as this item's menu.
  Result<void> set_menu(MenuPtr menu) override;
  Result<void> set_tooltip(std::string_view text) override;
  // A StatusNotifierWatcher is on the bus (the item registers with every one that appears).
  bool has_host() const override { return watcher_present_; }

  // Names the icon in the desktop's icon theme; hosts prefer it to the pixmap ("": none).
  void set_icon_name(std::string name) { icon_name_ = std::move(name); }

  // The bus name the item is served under.
  const std::string& bus_name() const { return bus_name_; }

 private:
  friend Result<std::shared_ptr<SniTray>> make_sni_tray(GDBusConnection*, const TrayConfig&,
                                                        std::string, MenuClick);
  SniTray() = default;

  GVariant* property(const char* name) const;
  GVariant* pixmaps() const;
  void emit(const char* signal);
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
  std::string bus_name_;
  std::vector<IconPixmap> icon_;
  MenuClick on_click_;
  std::shared_ptr<DbusMenu> menu_;
  guint object_id_ = 0;
  guint name_owner_id_ = 0;
  guint watcher_watch_id_ = 0;
  bool name_acquired_ = false;
  bool watcher_present_ = false;
};

// Makes the item and serves it on `bus`; `icon_png` is the tray icon's PNG bytes.
Result<std::shared_ptr<SniTray>> make_sni_tray(GDBusConnection* bus, const TrayConfig& config,
                                               std::string icon_png, MenuClick on_click);

// A menu of text items and separators, exported on the bus once a tray takes it.
Result<MenuPtr> make_dbus_menu(const std::vector<MenuEntry>& entries);

}  // namespace quellora::platform::gtk
