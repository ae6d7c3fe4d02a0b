#include "platform/win32/app_user_model_id.hpp"

#include <shobjidl.h>
#include <windows.h>

#include "platform/os/windows/wide_text.hpp"

namespace quellora::platform::win32 {

void set_app_user_model_id(std::string_view identifier) {
  (void)::SetCurrentProcessExplicitAppUserModelID(windows::wide_of(identifier).c_str());
}

}  // namespace quellora::platform::win32
