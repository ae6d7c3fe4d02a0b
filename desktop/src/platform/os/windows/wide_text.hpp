#pragma once
// UTF-8 to UTF-16 and back, for the system's wide-character calls. Never the ANSI code page:
// a user name outside it would come out as question marks.

#include <string>
#include <string_view>

namespace quellora::platform::windows {

std::wstring wide_of(std::string_view utf8);
std::string utf8_of_wide(std::wstring_view wide);

}  // namespace quellora::platform::windows
