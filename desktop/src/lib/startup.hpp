#pragma once
// The program's one entry: builds the application definition on a backend and runs it.

#include <ostream>

#include "lib/app_definition.hpp"
#include "lib/host.hpp"
#include "platform/builder.hpp"

namespace quellora::app {

// The fixed stop texts of startup (kStopHotkey is the definition's).
inline constexpr const char* kStopBuild = "error while building Quellora";
inline constexpr const char* kSetupFailedPrefix = "Failed to setup app: ";

// Defines the application over `host`, builds it and runs its event loop; once the loop has
// ended, the host's threads are stopped. A stop writes its text to `errors` and returns 1;
// otherwise the event loop's exit code is returned.
int run(platform::Backend& backend, Host& host, DefinitionParts parts, std::ostream& errors);

// The same with a host of its own and the built-in configuration, stops going to standard
// error.
int run(platform::Backend& backend, platform::AssetResolver assets);

}  // namespace quellora::app
