/*
 * Turns a 128-bit key and a run of bytes into a 64-bit keyed hash. Both public functions run one
 * template that differs only in its round counts: it mixes the key halves into four state words,
 * absorbs the message eight bytes at a time, then folds the state into the result. No state
 * outlives a call.
 */
#include "base/siphash.hpp"

#include <bit>
#include <cstddef>

namespace quellora::base {

namespace {

struct SipState {
  std::uint64_t v0, v1, v2, v3;

  void round() {
    v0 += v1;
    v1 = std::rotl(v1, 13);
    v1 ^= v0;
    v0 = std::rotl(v0, 32);
    v2 += v3;
    v3 = std::rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = std::rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = std::rotl(v1, 17);
    v1 ^= v2;
    v2 = std::rotl(v2, 32);
  }
};

template <int CompressionRounds, int FinalRounds>
std::uint64_t siphash(std::uint64_t k0, std::uint64_t k1, std::span<const std::uint8_t> message) {
  SipState s{k0 ^ 0x736f6d6570736575ULL, k1 ^ 0x646f72616e646f6dULL, k0 ^ 0x6c7967656e657261ULL,
             k1 ^ 0x7465646279746573ULL};
  auto absorb = [&s](std::uint64_t word) {
    s.v3 ^= word;
    for (int i = 0; i < CompressionRounds; ++i) s.round();
    s.v0 ^= word;
  };

  const std::size_t whole = message.size() / 8 * 8;
  for (std::size_t offset = 0; offset < whole; offset += 8) {
    std::uint64_t word = 0;
    // Building the word byte by byte gives little-endian order on any machine and asks no
    // alignment of the span.
    for (std::size_t i = 0; i < 8; ++i) word |= std::uint64_t{message[offset + i]} << (8 * i);
    absorb(word);
  }
  // The last word: the remaining bytes, and the message length modulo 256 in the top byte.
  std::uint64_t last = static_cast<std::uint64_t>(message.size() & 0xff) << 56;
  // At most seven bytes remain, so the highest shift is 48 and the length byte stays intact. A
  // 10-byte message leaves two bytes here, under a top byte of 0x0A.
  for (std::size_t i = 0; whole + i < message.size(); ++i)
    last |= std::uint64_t{message[whole + i]} << (8 * i);
  absorb(last);

  s.v2 ^= 0xff;
  for (int i = 0; i < FinalRounds; ++i) s.round();
  return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

}  // namespace

std::uint64_t siphash13(std::uint64_t k0, std::uint64_t k1, std::span<const std::uint8_t> message) {
  return siphash<1, 3>(k0, k1, message);
}

std::uint64_t siphash24(std::uint64_t k0, std::uint64_t k1, std::span<const std::uint8_t> message) {
  return siphash<2, 4>(k0, k1, message);
}

}  // namespace quellora::base
