#pragma once

// application/x-www-form-urlencoded: the name=value&... format of queries and form bodies.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quellora::url {

using FormPairs = std::vector<std::pair<std::string, std::string>>;

// Splits on '&' (skipping empty pieces), then at the first '='; '+' reads as a space and %XX
// sequences are decoded. Ill-formed UTF-8 in the result becomes U+FFFD.
FormPairs parse_form_urlencoded(std::string_view input);

// The inverse: each name and value encoded with the form set, spaces written as '+'.
std::string serialize_form_urlencoded(const FormPairs& pairs);

// Encodes one name or value the way serialize_form_urlencoded does.
void append_form_urlencoded(std::string& out, std::string_view text);

}  // namespace quellora::url
