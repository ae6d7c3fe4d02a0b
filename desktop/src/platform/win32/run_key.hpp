#pragma once
// Launch at login on Windows: a value named by the identifier under the current user's Run key
// (`platform/login_entry.hpp`); present is on. Only read: an installer or the user writes it.

#include <string>

#include "platform/app_config.hpp"
#include "platform/login_entry.hpp"
#include "platform/services.hpp"

namespace quellora::platform::win32 {

class RunKeyEntry final : public LaunchAtLogin {
 public:
  // `key` below HKEY_CURRENT_USER; the tests name a key of their own.
  explicit RunKeyEntry(const Identity& identity, std::string key = std::string(kRunKey))
      : key_(std::move(key)), value_name_(run_value_name(identity)) {}
  Result<bool> enabled() override;

 private:
  std::string key_;
  std::string value_name_;
};

}  // namespace quellora::platform::win32
