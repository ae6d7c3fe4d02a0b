#pragma once
// The one UTF-8 validator of the program (no overlongs, no surrogates, nothing above
// U+10FFFF) and its repair. (A JSON value's strings are checked where they are written: the
// strict JSON writer refuses what is not UTF-8, lib/queue_file.cpp.)

#include <string>
#include <string_view>

namespace quellora::base {

// Whether `bytes` is well-formed UTF-8: no overlongs, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view bytes);

// Replaces every ill-formed UTF-8 sequence with U+FFFD, so that text always reads as code points.
// Returns false (and leaves `out` untouched) when `input` is already well-formed.
bool repair_utf8(std::string_view input, std::string& out);

}  // namespace quellora::base
