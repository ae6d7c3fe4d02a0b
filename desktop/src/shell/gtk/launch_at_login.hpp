#pragma once
// Launch at login, as an XDG autostart entry. Attached at startup; the program never
// switches it, it only reports whether an entry exists.

#include <string>

#include "shell/services.hpp"

namespace quellora::shell::gtk {

class LaunchAtLoginEntry final : public LaunchAtLogin {
 public:
  explicit LaunchAtLoginEntry(std::string package_name);
  Result<bool> is_enabled() override;

 private:
  std::string package_name_;
};

}  // namespace quellora::shell::gtk
