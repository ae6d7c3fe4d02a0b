#pragma once
// The entry that makes the system start this program when the user logs in, and what counts as
// one. Named by the identifier, as the menu entry is: on Linux the XDG autostart file
// <config root>/autostart/<identifier>.desktop, on Windows the value <identifier> under the
// current user's Run key. The program only reads the entry; a backend reads the file or the
// registry and leaves the rule to these functions.

#include <filesystem>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "platform/app_config.hpp"

namespace quellora::platform {

// Below HKEY_CURRENT_USER.
inline constexpr std::string_view kRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
std::string run_value_name(const Identity& identity);

std::filesystem::path autostart_entry(const std::filesystem::path& config_root,
                                      const Identity& identity);

// An autostart entry whose [Desktop Entry] group says Hidden=true has been switched off: the
// system treats it as absent.
bool hidden_entry(std::string_view text);

// Whether the autostart entry exists and is not hidden; fails when it cannot be read.
Result<bool> autostart_enabled(const std::filesystem::path& config_root, const Identity& identity);

}  // namespace quellora::platform
