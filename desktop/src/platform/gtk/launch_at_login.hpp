#pragma once
// Launch at login, as an XDG autostart entry named by the identifier, as the menu entry is.
// Attached at startup; the program never switches it, it only reports whether an entry exists.

#include <string>

#include "platform/services.hpp"

namespace quellora::platform::gtk {

class LaunchAtLoginEntry final : public LaunchAtLogin {
 public:
  explicit LaunchAtLoginEntry(std::string identifier);
  Result<bool> is_enabled() override;

 private:
  std::string identifier_;
};

}  // namespace quellora::platform::gtk
