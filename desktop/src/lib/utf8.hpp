#pragma once
// UTF-8 well-formedness as the Unicode standard defines it (no overlongs, no surrogates,
// nothing above U+10FFFF).

#include <string_view>

#include "shell/json.hpp"

namespace quellora::app {

bool is_valid_utf8(std::string_view bytes);

// True when every string in `value`, member names included, is valid UTF-8.
bool json_strings_are_utf8(const shell::Json& value);

}  // namespace quellora::app
