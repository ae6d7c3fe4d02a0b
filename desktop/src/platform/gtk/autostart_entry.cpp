/*
 * Answers whether launch at login is on, from the user's config folder and the stored identity.
 */
#include "platform/gtk/autostart_entry.hpp"

#include "platform/login_entry.hpp"
#include "platform/os/user_folders.hpp"

namespace quellora::platform::gtk {

Result<bool> AutostartEntry::enabled() {
  return autostart_enabled(TRY(os::user_config_root()), identity_);
}

}  // namespace quellora::platform::gtk
