#include "platform/gtk/dbus/toggle_service.hpp"

#include <optional>
#include <utility>

#include "platform/toggle.hpp"

namespace quellora::platform::gtk {

std::unique_ptr<BusToggle> serve_toggle(GDBusConnection* bus, const std::string& identifier,
                                        const std::vector<HotkeyBinding>& hotkeys, Application& app,
                                        std::function<void(std::string)> on_token) {
  if (hotkeys.empty() || !bus) return nullptr;
  auto served = BusToggle::serve(
      bus, ToggleAddress::for_identifier(identifier),
      [&hotkeys, &app, on_token = std::move(on_token)](std::optional<std::string> token) {
        if (token) on_token(std::move(*token));
        toggle_hotkeys(hotkeys, app);
      });
  if (!served) return nullptr;
  return std::move(*served);
}

}  // namespace quellora::platform::gtk
