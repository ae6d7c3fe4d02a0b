#include "tray/tray_menu.hpp"

#include <algorithm>
#include <memory>
#include <vector>

#include "lib/config.hpp"
#include "lib/open_at_path.hpp"
#include "lib/quit.hpp"
#include "tray/live_count.hpp"
#include "tray/reflections.hpp"
#include "tray/update_flow.hpp"
#include "url/url.hpp"

namespace quellora::tray {

namespace {

using platform::MenuEntry;

constexpr const char* kToggleDrone = "window.VMRKChamber && window.VMRKChamber.toggleDrone()";

platform::Menu tray_menu() {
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
      text("quit", "Quit Quellora"),
  };
}

void toggle_drone(platform::Application& app) {
  auto window = app.window(app::kMainWindowLabel);
  if (!window) {
    app::open_at_path(app, "/sadhna-chamber");
    return;
  }
  auto address = window->url();
  if (!address || !drone_finds_chamber(*address)) {
    app::open_at_path(app, "/sadhna-chamber");
    return;
  }
  window = app.window(app::kMainWindowLabel);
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
  if (parsed->path().starts_with("/sadhna-chamber")) return true;
  return parsed->query().value_or("").find("chamber") != std::string::npos;
}

base::Result<void> setup(platform::Application& app) {
  const auto& trays = app.config().trays;
  const auto entry = std::ranges::find(trays, app::kTrayId, &platform::TrayConfig::id);
  platform::TrayPtr shown;  // the icon that shows the count line, if any
  if (auto icon = app.tray(app::kTrayId); icon && entry != trays.end()) {
    TRY(icon->set_menu(tray_menu()));
    TRY(icon->set_tooltip(entry->tooltip));
    shown = std::move(icon);
  }

  app.state().manage(std::make_shared<TrayLiveCount>(shown));
  return {};
}

void dispatch(platform::Application& app, std::string_view id) {
  if (id == "start") {
    app::open_at_path(app, "/sadhna-chamber?start=60");
  } else if (id == "open") {
    app::open_at_path(app, "/portal");
  } else if (id == "drone") {
    toggle_drone(app);
  } else if (id == "bodh") {
    show_todays_reflection(app);
  } else if (id == "updates") {
    start_update_check(app);
  } else if (id == "quit") {
    app::quit(app);
  }
  // "count" and unknown ids do nothing.
}

}  // namespace quellora::tray
