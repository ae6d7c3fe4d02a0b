#pragma once
// The built-in configuration: identity, the main window and tray entries, the built-in pages'
// content security policy, which pages may call which host commands, and the updater. It is
// fixed when the program is built; nothing of it is read at run time.

#include <string>
#include <string_view>

#include "platform/app_config.hpp"

namespace quellora::app {

inline constexpr std::string_view kMainWindowLabel = "main";
inline constexpr std::string_view kHotkeyAccelerator = "CommandOrControl+Shift+S";
// The built-in page's path on the shell's built-in origin (platform::kBuiltinOrigin), and
// its whole address, where the main window starts.
inline constexpr std::string_view kBuiltinPagePath = "index.html";
std::string builtin_page_address();

// The community site's origin ("https://" + host, and ":port" when not 443) and its host.
std::string_view site_origin();
std::string_view site_host();
// The site's "www." host: a different host, which no rule treats as the site.
std::string www_host();

platform::AppConfig app_config();

}  // namespace quellora::app
