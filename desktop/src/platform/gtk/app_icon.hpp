#pragma once
// The application's icon as the desktop knows it: installed in the icon theme under the app id
// (by the package or a user install), or not at all when the program runs from where it was
// built. Then the window and the tray fall back to the images the program carries.

#include <string>

namespace quellora::platform::gtk {

// The app id when the default icon theme has an icon of that name, else "". UI thread only.
std::string theme_icon_name(const std::string& identifier);

}  // namespace quellora::platform::gtk
