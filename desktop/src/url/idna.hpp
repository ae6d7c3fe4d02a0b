#pragma once

// Domain to ASCII: UTS #46 processing (through ICU) with the options web URLs use.

#include <expected>
#include <string>
#include <string_view>

#include "url/parse_error.hpp"

namespace quellora::url {

// Maps a UTF-8 domain to its lower-case ASCII form ("xn--" labels for non-ASCII ones).
// Hyphen placement and DNS lengths are not checked; bidi and joiner rules are. Fails on an empty
// result and on forbidden domain code points. ASCII names are only lower-cased (no ICU call).
std::expected<std::string, ParseError> domain_to_ascii(std::string_view domain);

// True for code points that may never appear in a domain (ASCII only: all others are checked
// by the UTS #46 mapping).
bool is_forbidden_domain_code_point(unsigned char c);
bool is_forbidden_host_code_point(unsigned char c);

}  // namespace quellora::url
