#pragma once
// The core's menu data as a Win32 popup menu: item n of the data is command n + 1, so the
// command TrackPopupMenu returns names the entry clicked.

#include <windows.h>

#include <optional>
#include <string>

#include "base/error.hpp"
#include "platform/tray.hpp"
#include "platform/win32/handles.hpp"

namespace quellora::platform::win32 {

Result<MenuHandle> build_popup_menu(const Menu& menu);

// The id of the entry behind `command` (0: nothing was chosen), or nothing.
std::optional<std::string> entry_of_command(const Menu& menu, UINT command);

// A label as menu text: an ampersand would otherwise underline the letter after it.
std::wstring menu_text(std::string_view label);

}  // namespace quellora::platform::win32
