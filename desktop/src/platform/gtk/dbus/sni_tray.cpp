/*
 * Puts the tray together in a fixed order, the item on the bus first and then its menu, and hands
 * it out only when both exist, so its methods use them unchecked.
 */
#include "platform/gtk/dbus/sni_tray.hpp"

namespace quellora::platform::gtk {

Result<void> SniTray::set_tooltip(std::string_view text) {
  item_->set_tooltip(std::string(text));
  return {};
}

Result<std::shared_ptr<SniTray>> make_sni_tray(GDBusConnection* bus, const TrayConfig& config,
                                               std::string icon_png, MenuClick on_click) {
  std::shared_ptr<SniTray> tray(new SniTray());
  tray->id_ = config.id;
  // A failure to serve the item returns from here, before a menu is made.
  tray->item_ = TRY(StatusNotifierItem::serve(bus, {.id = config.id,
                                                    .title = config.title.value_or(""),
                                                    .tooltip = config.tooltip,
                                                    .icon_png = std::move(icon_png),
                                                    .menu_path = DbusMenu::kPath}));
  tray->menu_ = std::make_unique<DbusMenu>(bus, std::move(on_click));
  return tray;
}

}  // namespace quellora::platform::gtk
