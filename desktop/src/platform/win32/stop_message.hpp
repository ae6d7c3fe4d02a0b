#pragma once
// A stop at startup, shown to the user: a program without a console has nowhere else to say why
// it did not start.

#include <string_view>

namespace quellora::platform::win32 {

void show_stop_message(std::string_view title, std::string_view text);

}  // namespace quellora::platform::win32
