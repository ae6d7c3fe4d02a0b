#pragma once
// Launch at login: read from the current user's Run key, under the program's package name.
// The program never writes it; an installer or the user does.

#include <string>

#include "platform/services.hpp"

namespace quellora::platform::win32 {

class RunKeyLaunchAtLogin final : public LaunchAtLogin {
 public:
  explicit RunKeyLaunchAtLogin(std::string value_name) : value_name_(std::move(value_name)) {}
  Result<bool> is_enabled() override;

 private:
  std::string value_name_;
};

}  // namespace quellora::platform::win32
