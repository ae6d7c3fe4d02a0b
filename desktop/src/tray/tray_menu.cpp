#include "tray/tray_menu.hpp"

#include <algorithm>
#include <vector>

#include "platform/site_paths.hpp"
#include "tray/reflections.hpp"
#include "tray/update_flow.hpp"
#include "url/url.hpp"

namespace quellora::tray {

namespace {

using platform::MenuEntry;

constexpr const char* kToggleDrone = "window.VMRKChamber && window.VMRKChamber.toggleDrone()";

// `product`: the identity's name, which the quit entry names.
platform::Menu tray_menu(std::string_view product) {
  const auto text = [](std::string_view id, std::string label, bool enabled = true) {
    return MenuEntry::text_item(std::string(id), std::move(label), enabled);
  };
  return {
      text(kCountLine, live_count_text(std::nullopt), /*enabled=*/false),
      text("start", "\U0001FA94 Start 60-Minute Sadhna"),
      text("drone", "\U0001F3B5 Toggle 432 Hz Ambient Tanpura"),
      text("bodh", "\U0001F4D6 Today's Zade Vevo"),
      MenuEntry::separator_line(),
      text("open", "Open Sanctuary Window"),
      text("updates", "Check for Updates..."),
      text("quit", "Quit " + std::string(product)),
  };
}

void toggle_drone(platform::Application& app, TrayHost& host) {
  auto window = host.main_window(app);
  if (!window) {
    host.open_at_path(app, platform::kChamberPath);
    return;
  }
  auto address = window->url();
  if (!address || !drone_finds_chamber(*address)) {
    host.open_at_path(app, platform::kChamberPath);
    return;
  }
  window = host.main_window(app);
  if (!window) return;
  // Brought to the front but deliberately not unminimised; every failure is ignored.
  (void)window->show();
  (void)window->set_focus();
  (void)window->eval(kToggleDrone);
}

}  // namespace

bool drone_finds_chamber(std::string_view address) {
  const auto parsed = url::parse(address);
  if (!parsed) return false;
  if (parsed->path().starts_with(platform::kChamberPath)) return true;
  return parsed->query().value_or("").find("chamber") != std::string::npos;
}

base::Result<void> setup(platform::Application& app, LiveCount& live) {
  const auto& trays = app.config().trays;
  const auto entry = std::ranges::find(trays, kTrayId, &platform::TrayConfig::id);
  if (auto icon = app.tray(kTrayId); icon && entry != trays.end()) {
    TRY(icon->set_menu(tray_menu(app.config().identity.product_name)));
    TRY(icon->set_tooltip(entry->tooltip));
    live.tray = std::move(icon);
  }
  return {};
}

void dispatch(platform::Application& app, TrayHost& host, UpdateChecks& checks,
              std::string_view id) {
  if (id == "start") {
    host.open_at_path(app, platform::kChamberStartPath);
  } else if (id == "open") {
    host.open_at_path(app, platform::kPortalPath);
  } else if (id == "drone") {
    toggle_drone(app, host);
  } else if (id == "bodh") {
    show_todays_reflection(app);
  } else if (id == "updates") {
    start_update_check(app, host, checks);
  } else if (id == "quit") {
    host.quit(app);
  }
  // "count" and unknown ids do nothing.
}

}  // namespace quellora::tray
