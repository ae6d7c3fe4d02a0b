#pragma once
// Launch at login on Linux: the XDG autostart entry named by the identifier below the user's
// config folder (`platform/login_entry.hpp` says which file and what counts). Only read.

#include "platform/app_config.hpp"
#include "platform/services.hpp"

namespace quellora::platform::gtk {

class AutostartEntry final : public LaunchAtLogin {
 public:
  explicit AutostartEntry(Identity identity) : identity_(std::move(identity)) {}
  Result<bool> enabled() override;

 private:
  Identity identity_;
};

}  // namespace quellora::platform::gtk
