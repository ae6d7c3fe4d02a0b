#pragma once
// The global hotkey: brings the chamber up, or hides the window when the chamber is already in
// front and focused.

#include <string_view>

#include "platform/application.hpp"
#include "platform/services.hpp"

namespace quellora::app {

// The hotkey's test of whether the address shows the chamber: its path begins with
// "/sadhna-chamber", or its query mentions "sadhna-chamber" (the built-in page asked to go
// there). Unreadable: no. The tray's drone entry has a looser rule of its own
// (tray::drone_finds_chamber).
bool hotkey_finds_chamber(std::string_view address);

enum class HotkeyMove { hide, bring_forward, open_chamber };

// The decision table. `focused` is only asked of a visible window.
HotkeyMove decide_hotkey(bool visible, bool focused, bool chamber);

// The handler of the global hotkey. Only a key-down acts; every failure is ignored.
void hotkey_action(platform::Application& app, platform::KeyState state);

}  // namespace quellora::app
