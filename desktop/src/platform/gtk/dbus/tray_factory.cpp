#include "platform/gtk/dbus/tray_factory.hpp"

#include <memory>
#include <utility>

#include "platform/gtk/dbus/sni_tray.hpp"
#include "platform/gtk/memory_tray.hpp"

namespace quellora::platform::gtk {

TrayPtr make_tray(GDBusConnection* bus, const TrayConfig& config, const AssetResolver& assets,
                  std::string icon_name, MenuClick on_click) {
  if (bus) {
    std::string icon;
    if (assets)
      if (auto png = assets(config.icon_path)) icon = std::move(png->bytes);
    auto tray = make_sni_tray(bus, config, std::move(icon), std::move(on_click));
    if (tray) {
      (*tray)->set_icon_name(std::move(icon_name));
      return *tray;
    }
  }
  // No session bus, or no item could be put on it: the icon exists only in memory.
  return std::make_shared<MemoryTray>(config.id);
}

}  // namespace quellora::platform::gtk
