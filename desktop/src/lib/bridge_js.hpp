#pragma once
// The page bridge script that the main window runs in every page, rendered for the site host
// and embedded when the program is built.

#include <string_view>

namespace quellora::app {

std::string_view bridge_js();

}  // namespace quellora::app
