#pragma once
// The program's one entry: assembles the application on a backend and runs it.

#include <ostream>
#include <string_view>

#include "lib/config.hpp"
#include "platform/builder.hpp"

namespace quellora::app {

// The fixed stop texts of startup.
inline constexpr const char* kStopHotkey = "the sadhna hotkey";
inline constexpr const char* kStopBuild = "error while building Quellora";
inline constexpr const char* kSetupFailedPrefix = "Failed to setup app: ";

// What a start is made of; tests swap single parts to reach each stop.
struct StartupParts {
  std::string_view hotkey = kHotkeyAccelerator;
  platform::AppConfig config = app_config();
};

// Attaches the services, registers the state, commands, menu listener and setup hook, builds
// the application and runs its event loop. A stop writes its text to `errors` and returns 1;
// otherwise the event loop's exit code is returned.
int run(platform::Backend& backend, platform::AssetResolver assets, StartupParts parts,
        std::ostream& errors);

// The same with the built-in configuration, stops going to standard error.
int run(platform::Backend& backend, platform::AssetResolver assets);

}  // namespace quellora::app
