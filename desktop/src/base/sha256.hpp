#pragma once
// SHA-256 as FIPS 180-4 defines it. The sign-in needs only one digest of a short text, so a
// one-shot routine is enough; no cryptographic library is linked for it.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace quellora::base {

using Sha256Digest = std::array<std::uint8_t, 32>;

Sha256Digest sha256(std::span<const std::uint8_t> message);
Sha256Digest sha256(std::string_view message);

}  // namespace quellora::base
