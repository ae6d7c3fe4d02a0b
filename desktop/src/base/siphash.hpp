#pragma once
// SipHash (Aumasson and Bernstein) with a 128-bit key given as two 64-bit halves, the key's
// first eight bytes read little-endian as `k0`. The sign-in's random token mixes SipHash-1-3
// outputs into its pool; SipHash-2-4, the published reference variant, is here to check the
// shared rounds against the authors' test vectors.

#include <cstdint>
#include <span>

namespace quellora::base {

std::uint64_t siphash13(std::uint64_t k0, std::uint64_t k1, std::span<const std::uint8_t> message);
std::uint64_t siphash24(std::uint64_t k0, std::uint64_t k1, std::span<const std::uint8_t> message);

}  // namespace quellora::base
