#pragma once
// UTF-8 well-formedness of JSON values, by the URL parser's one validator
// (url::is_valid_utf8: no overlongs, no surrogates, nothing above U+10FFFF).

#include "base/json.hpp"

namespace quellora::base {

// True when every string in `value`, member names included, is valid UTF-8.
bool json_strings_are_utf8(const base::Json& value);

}  // namespace quellora::base
