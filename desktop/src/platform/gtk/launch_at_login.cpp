#include "platform/gtk/launch_at_login.hpp"

#include <glib.h>

#include <filesystem>
#include <system_error>

namespace quellora::platform::gtk {

LaunchAtLoginEntry::LaunchAtLoginEntry(std::string identifier)
    : identifier_(std::move(identifier)) {}

Result<bool> LaunchAtLoginEntry::is_enabled() {
  const std::filesystem::path entry =
      std::filesystem::path(g_get_user_config_dir()) / "autostart" / (identifier_ + ".desktop");
  std::error_code error;
  const bool exists = std::filesystem::exists(entry, error);
  if (error) return fail(error.message());
  return exists;
}

}  // namespace quellora::platform::gtk
