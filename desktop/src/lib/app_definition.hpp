#pragma once
// The application as the program defines it: its configuration, services, hotkey, host
// commands, menu listener, setup hook and assets, each handler holding the part of the host
// state it works on. The program's run and the unit tests' host build it through this one
// function, so the tests exercise what runs.

#include <string_view>

#include "base/error.hpp"
#include "lib/config.hpp"
#include "lib/host.hpp"
#include "platform/builder.hpp"

namespace quellora::app {

// The stop text of an unusable hotkey.
inline constexpr const char* kStopHotkey = "the sadhna hotkey";

// What a definition is made of; tests swap single parts to reach each stop.
struct DefinitionParts {
  std::string_view hotkey = kHotkeyAccelerator;
  platform::AppConfig config = app_config();
  platform::AssetResolver assets;  // none in unit tests
};

// The definition over `host`, which must outlive the application built from it. Fails with
// kStopHotkey when the hotkey cannot be read.
base::Result<platform::AppDefinition> app_definition(Host& host, DefinitionParts parts = {});

}  // namespace quellora::app
