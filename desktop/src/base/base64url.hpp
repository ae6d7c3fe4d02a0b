#pragma once
// base64url without padding (RFC 4648, section 5): the alphabet A-Z a-z 0-9 "-" "_", and no
// "=" at the end. The sign-in writes its random tokens and the PKCE challenge with it.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace quellora::base {

std::string base64url_encode(std::span<const std::uint8_t> bytes);
std::string base64url_encode(std::string_view bytes);

}  // namespace quellora::base
