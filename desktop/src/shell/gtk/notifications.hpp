#pragma once
// Desktop notifications over the freedesktop notification service (libnotify).

#include <string>

#include "shell/services.hpp"

namespace quellora::shell::gtk {

class HostApplication;

class DesktopNotifications final : public Notifications {
 public:
  DesktopNotifications(HostApplication& app, std::string app_name);
  ~DesktopNotifications() override;
  // From the UI thread the notification is sent at once and its failure returned; from any
  // other thread it is handed to the UI thread and sent there.
  Result<void> show(std::string_view title, std::string_view body) override;

 private:
  HostApplication& app_;
  bool initialised_ = false;
};

}  // namespace quellora::shell::gtk
