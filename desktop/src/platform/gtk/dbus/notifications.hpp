#pragma once
// Desktop notifications over the freedesktop notification service, sent on the session bus
// without waiting for the server.

#include <string>

#include "platform/services.hpp"

namespace quellora::platform::gtk {

class HostApplication;

class DesktopNotifications final : public Notifications {
 public:
  DesktopNotifications(HostApplication& app, std::string app_name);
  ~DesktopNotifications() override;
  // Sends from the UI thread (other threads hand the notification over to it) and returns at
  // once: whether a server shows it is never waited for, and a failure stays silent.
  Result<void> show(std::string_view title, std::string_view body) override;

 private:
  HostApplication& app_;
  std::string app_name_;
};

}  // namespace quellora::platform::gtk
