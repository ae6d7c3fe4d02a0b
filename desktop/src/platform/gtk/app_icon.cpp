#include "platform/gtk/app_icon.hpp"

#include <gtk/gtk.h>

namespace quellora::platform::gtk {

std::string theme_icon_name(const std::string& identifier) {
  GtkIconTheme* theme = gtk_icon_theme_get_default();
  if (identifier.empty() || theme == nullptr) return {};
  return gtk_icon_theme_has_icon(theme, identifier.c_str()) ? identifier : std::string();
}

}  // namespace quellora::platform::gtk
