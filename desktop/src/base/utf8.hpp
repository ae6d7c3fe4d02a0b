#pragma once
// The one UTF-8 validator of the program (no overlongs, no surrogates, nothing above
// U+10FFFF), its repair, and its use on JSON values.

#include <string>
#include <string_view>

#include "base/json.hpp"

namespace quellora::base {

// Whether `bytes` is well-formed UTF-8: no overlongs, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view bytes);

// Replaces every ill-formed UTF-8 sequence with U+FFFD, so that text always reads as code points.
// Returns false (and leaves `out` untouched) when `input` is already well-formed.
bool repair_utf8(std::string_view input, std::string& out);

// True when every string in `value`, member names included, is valid UTF-8.
bool json_strings_are_utf8(const base::Json& value);

}  // namespace quellora::base
