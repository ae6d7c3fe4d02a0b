#pragma once
// The identity Windows groups this program's windows and taskbar button under, the same one
// the Start-menu shortcut the MSI installs carries, so that both are one application.

#include <string_view>

namespace quellora::platform::win32 {

// Set once, before the first window: a failure leaves Windows' own grouping by program file.
void set_app_user_model_id(std::string_view identifier);

}  // namespace quellora::platform::win32
