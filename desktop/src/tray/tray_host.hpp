#pragma once
// What the tray asks of the application core. The core implements it and wires the tray in,
// so this folder builds on the platform interfaces alone and never includes the core.

#include <string_view>

#include "platform/application.hpp"
#include "platform/window.hpp"

namespace quellora::tray {

class TrayHost {
 public:
  virtual ~TrayHost() = default;

  // The main window, or null.
  virtual platform::WindowPtr main_window(platform::Application& app) = 0;
  // Brings the main window forward showing `path` of the site; silent.
  virtual void open_at_path(platform::Application& app, std::string_view path) = 0;
  // Shows a notification unless the Focus Shield is raised; silent.
  virtual void notify_unless_shielded(platform::Application& app, std::string_view title,
                                      std::string_view body) = 0;
  // Leaves the program.
  virtual void quit(platform::Application& app) = 0;
  // The site's host, where the program can also be downloaded by hand.
  virtual std::string_view site_host() const = 0;
};

}  // namespace quellora::tray
