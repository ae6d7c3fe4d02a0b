#pragma once
// The tray's live count: the menu's first, disabled line shows how many people are meditating
// on the site right now, as the site's pages report it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/guarded.hpp"
#include "platform/application.hpp"
#include "platform/tray.hpp"

namespace quellora::tray {

// The id of the count line, the menu's first item.
inline constexpr std::string_view kCountLine = "count";

// Host-managed state, registered by the tray setup. The lock guards the last count shown
// only; the count line's text is changed after it is released.
struct TrayLiveCount {
  explicit TrayLiveCount(const platform::TrayPtr& icon) : tray(icon) {}
  // The icon whose menu shows the count line; none when there is no tray icon, and then a
  // count is still recorded, on a line nobody sees. Weak: the icon belongs to the application.
  std::weak_ptr<platform::Tray> tray;
  base::Guarded<std::optional<std::uint32_t>> last_shown;
};

// "🟢 Active Sadhaks in Dhyan: connecting…" before any count, then the singular or plural form.
std::string live_count_text(std::optional<std::uint32_t> count);

// Shows `count` on the count line unless it is the count already shown. Never fails.
void set_live_count(platform::Application& app, std::uint32_t count);

}  // namespace quellora::tray
