// The GTK backend as the target system's desktop backend.
#include "platform/desktop_backend.hpp"

#include <iostream>
#include <string>

#include "platform/gtk/dbus/bus_toggle.hpp"
#include "platform/gtk/gtk_backend.hpp"

namespace quellora::platform {

std::unique_ptr<Backend> make_desktop_backend() { return std::make_unique<gtk::GtkBackend>(); }

void connect_console() {}

void show_startup_stop(std::string_view, std::string_view text) { std::cerr << text << std::flush; }

Result<ToggleSent> send_toggle(std::string_view identifier) {
  return gtk::send_toggle(gtk::ToggleAddress::for_identifier(std::string(identifier)));
}

}  // namespace quellora::platform
