#include "platform/win32/balloon_notifications.hpp"

#include <string>

#include "platform/win32/notify_tray.hpp"

namespace quellora::platform::win32 {

Result<void> BalloonNotifications::show(std::string_view title, std::string_view body) {
  if (!app_.on_ui_thread()) {
    app_.post([this, title = std::string(title), body = std::string(body)] {
      (void)show(title, body);  // a notification that cannot be shown is dropped silently
    });
    return {};
  }
  const auto icon = icon_ ? icon_() : nullptr;
  if (!icon) return fail("no notification area icon to show the notification from");
  return icon->show_balloon(title, body);
}

}  // namespace quellora::platform::win32
