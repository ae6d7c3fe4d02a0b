#pragma once
// The tray menu: its entries, attaching it to the tray icon, and what each click does.

#include <string_view>

#include "base/error.hpp"
#include "platform/application.hpp"
#include "tray/live_count.hpp"
#include "tray/tray_host.hpp"
#include "tray/update_checks.hpp"

namespace quellora::tray {

// The configured tray icon the menu goes on.
inline constexpr std::string_view kTrayId = "main";

// Builds the menu, attaches it to the configured tray icon (when there is one) with the
// configured tooltip, then gives `live` its count line. Returns the first error of the menu or
// tray service.
base::Result<void> setup(platform::Application& app, LiveCount& live);

// The application's menu-event listener: runs the action of the clicked item's id. An update
// check runs on a thread owned by `checks`.
void dispatch(platform::Application& app, TrayHost& host, UpdateChecks& checks,
              std::string_view id);

// The drone entry's test of whether a main-window address shows the chamber: its path begins
// with /sadhna-chamber, or its query mentions "chamber" at all (the built-in page asked to go
// there). Looser than the hotkey's rule (app::hotkey_finds_chamber).
bool drone_finds_chamber(std::string_view address);

}  // namespace quellora::tray
