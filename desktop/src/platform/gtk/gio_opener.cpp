#include "platform/gtk/gio_opener.hpp"

#include <gio/gio.h>

#include <string>

#include "platform/gtk/gobject_ref.hpp"

namespace quellora::platform::gtk {

Result<void> GioOpener::open_url(std::string_view url) {
  const std::string text(url);
  g_autoptr(GError) error = nullptr;
  if (!g_app_info_launch_default_for_uri(text.c_str(), nullptr, &error))
    return fail(error ? error->message : "no handler for " + text);
  return {};
}

}  // namespace quellora::platform::gtk
