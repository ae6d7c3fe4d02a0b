#include "platform/gtk/dbus/tray_factory.hpp"

#include <memory>
#include <utility>

#include "platform/gtk/dbus/sni_tray.hpp"
#include "platform/memory_tray.hpp"

namespace quellora::platform::gtk {

TrayPtr make_tray(GDBusConnection* bus, const TrayConfig& config, const Identity& identity,
                  const AssetResolver& assets, std::string icon_name, MenuClick on_click) {
  const auto shown = [&]() -> Result<TrayPtr> {
    if (!bus) return fail("no session bus");
    std::string icon;
    if (assets)
      if (auto png = assets(config.icon_path)) icon = std::move(png->bytes);
    TrayConfig titled = config;
    titled.title = tray_title(config, identity);
    auto tray = TRY(make_sni_tray(bus, titled, std::move(icon), std::move(on_click)));
    tray->set_icon_name(std::move(icon_name));
    return TrayPtr(tray);
  };
  return shown_or_kept(shown(), config);
}

}  // namespace quellora::platform::gtk
