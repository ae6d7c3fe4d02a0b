#pragma once
// Which service carries the global hotkey, chosen from what the backend finds about the
// session. The same rule for every backend: a key grab where the display server allows one,
// the desktop's shortcut portal where there is a session bus to ask it on, and otherwise none,
// so only `--toggle` (and the tray) reach the hotkey's action.

namespace quellora::platform {

// The kind of display session the program runs in.
enum class SessionKind {
  x11,    // a key grab on the root window works
  other,  // Wayland and the rest: no client may grab keys
};

enum class HotkeyService { key_grab, portal, none };

// `session_bus`: a session bus is reachable (the portal lives there; whether the desktop
// offers it shows only once it is asked).
HotkeyService choose_hotkey_service(SessionKind session, bool session_bus);

}  // namespace quellora::platform
