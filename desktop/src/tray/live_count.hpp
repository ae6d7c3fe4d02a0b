#pragma once
// The tray's live count: the menu's first, disabled line shows how many people are meditating
// on the site right now, as the site's pages report it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/guarded.hpp"
#include "platform/tray.hpp"

namespace quellora::tray {

// The id of the count line, the menu's first item.
inline constexpr std::string_view kCountLine = "count";

// The tray icon that shows the count line and the last count shown on it, both only touched on
// the UI thread. The icon is given by the tray setup; before that, or with no tray icon at all,
// counts are dropped. The lock guards the last count shown only; the line's text is changed
// after it is released.
struct LiveCount {
  // Weak: the icon belongs to the application.
  std::weak_ptr<platform::Tray> tray;
  base::Guarded<std::optional<std::uint32_t>> last_shown;
};

// "🟢 Active Sadhaks in Dhyan: connecting…" before any count, then the singular or plural form.
std::string live_count_text(std::optional<std::uint32_t> count);

// Shows `count` on the count line unless it is the count already shown; nothing without a tray
// icon. Never fails.
void set_live_count(LiveCount& live, std::uint32_t count);

}  // namespace quellora::tray
