#pragma once
// Notifications as balloons from the notification-area icon: the form every Windows release
// (and Wine) shows for a program without a package identity. Callable from any thread: the
// balloon is shown on the UI thread.

#include <functional>
#include <memory>

#include "platform/application.hpp"
#include "platform/services.hpp"

namespace quellora::platform::win32 {

class NotifyTray;

class BalloonNotifications final : public Notifications {
 public:
  // `icon` finds the icon the balloons come from (none: nothing is shown).
  BalloonNotifications(Application& app, std::function<std::shared_ptr<NotifyTray>()> icon)
      : app_(app), icon_(std::move(icon)) {}
  Result<void> show(std::string_view title, std::string_view body) override;

 private:
  Application& app_;
  std::function<std::shared_ptr<NotifyTray>()> icon_;
};

}  // namespace quellora::platform::win32
