#pragma once
// The notification-area icon on the session bus: a StatusNotifierItem (status_notifier_item.*)
// whose menu is served with com.canonical.dbusmenu (dbus_menu.*), both over GDBus.
//
// How the backend uses it (on the UI thread):
//   auto tray = make_sni_tray(bus, tray_config, icon_png,
//                             [&app](std::string_view id) { app.dispatch_menu_event(id); });
//   tray->set_menu(menu);                                 // serves the menu beside the item
// A menu "clicked" event reaches `on_click` with the item's string id, on the thread whose
// main context was the default when the tray was made (the UI thread).

#include <gio/gio.h>

#include <memory>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "platform/app_config.hpp"
#include "platform/gtk/dbus/dbus_menu.hpp"
#include "platform/gtk/dbus/status_notifier_item.hpp"
#include "platform/tray.hpp"

namespace quellora::platform::gtk {

class SniTray final : public Tray {
 public:
  const std::string& id() const override { return id_; }
  Result<void> set_menu(Menu menu) override { return menu_->show(std::move(menu)); }
  Result<void> set_label(std::string_view item_id, std::string_view text) override {
    return menu_->set_label(item_id, text);
  }
  Result<void> set_tooltip(std::string_view text) override;
  // A StatusNotifierWatcher is on the bus (the item registers with every one that appears).
  bool has_host() const override { return item_->watcher_present(); }

  // Names the icon in the desktop's icon theme; hosts prefer it to the pixmap ("": none).
  void set_icon_name(std::string name) { item_->set_icon_name(std::move(name)); }
  // The bus name the item is served under.
  const std::string& bus_name() const { return item_->bus_name(); }

 private:
  friend Result<std::shared_ptr<SniTray>> make_sni_tray(GDBusConnection*, const TrayConfig&,
                                                        std::string, MenuClick);
  SniTray() = default;

  std::string id_;
  std::unique_ptr<StatusNotifierItem> item_;
  std::unique_ptr<DbusMenu> menu_;  // declared last: leaves the bus before the item
};

// Makes the item and serves it on `bus`; `icon_png` is the tray icon's PNG bytes.
Result<std::shared_ptr<SniTray>> make_sni_tray(GDBusConnection* bus, const TrayConfig& config,
                                               std::string icon_png, MenuClick on_click);

}  // namespace quellora::platform::gtk
