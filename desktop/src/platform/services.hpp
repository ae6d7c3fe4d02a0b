#pragma once
// The platform services the host attaches at startup: system opener, notifications, launch at
// login and the global hotkey. Each backend provides them.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "platform/keys.hpp"

namespace quellora::platform {

class Opener {
 public:
  virtual ~Opener() = default;
  // Opens an address with the system's default handler (the default browser for http(s)).
  virtual Result<void> open_url(std::string_view url) = 0;
};

class Notifications {
 public:
  virtual ~Notifications() = default;
  // May be called from any thread.
  virtual Result<void> show(std::string_view title, std::string_view body) = 0;
};

enum class KeyState { pressed, released };

// A key with the modifiers held with it: a parsed accelerator such as
// "CommandOrControl+Shift+S", or a key pressed in a window.
struct Accelerator {
  enum Modifier : std::uint8_t { control = 1, shift = 2, alt = 4, super = 8 };
  std::uint8_t modifiers = 0;
  Key key = Key::unknown;
  friend bool operator==(const Accelerator&, const Accelerator&) = default;
};

// Parses "Modifier+...+Key"; the platform's command key maps to Control here.
Result<Accelerator> parse_accelerator(std::string_view text);

class Hotkeys {
 public:
  virtual ~Hotkeys() = default;
  // Registers one global accelerator; the handler runs on the UI thread for key-down and key-up.
  virtual Result<void> register_hotkey(const Accelerator& accelerator,
                                       std::function<void(KeyState)> handler) = 0;
};

// Whether the system starts this program when the user logs in. Only read: the entry is the
// user's or an installer's, and the program never makes, changes or removes it.
class LaunchAtLogin {
 public:
  virtual ~LaunchAtLogin() = default;
  virtual Result<bool> enabled() = 0;
};

}  // namespace quellora::platform
