#pragma once
// The site's pages the host itself opens or looks for in the main window's address (the
// hotkey, the tray): named once here.

#include <string_view>

namespace quellora::platform {

// The chamber, where a sitting is held; its name without the slash is what a query naming it
// (the built-in page asked to go there) carries.
inline constexpr std::string_view kChamberPath = "/sadhna-chamber";
inline constexpr std::string_view kChamberName = kChamberPath.substr(1);
// The chamber asked to begin a 60-minute sitting.
inline constexpr std::string_view kChamberStartPath = "/sadhna-chamber?start=60";
// The member's portal, the window's home on the site.
inline constexpr std::string_view kPortalPath = "/portal";

static_assert(kChamberStartPath.starts_with(kChamberPath));

}  // namespace quellora::platform
