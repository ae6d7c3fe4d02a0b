// SHA-256, base64url and SipHash against published vectors.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

#include "base/base64url.hpp"
#include "base/sha256.hpp"
#include "base/siphash.hpp"

namespace quellora::testing {
namespace {

std::string hex(const base::Sha256Digest& digest) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (const std::uint8_t b : digest) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

TEST(Sha256, MatchesTheFipsExamples) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",  // 448 bits
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlm"
       "nopqrsmnopqrstnopqrstu",  // 896 bits
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {std::string(1'000'000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& [message, digest] : cases) EXPECT_EQ(hex(base::sha256(message)), digest);
}

TEST(Sha256, PadsEveryLengthAroundABlockEdge) {
  // 55 bytes fit the length into the last block, 56 need another one; 64 fill a block exactly.
  const std::pair<std::size_t, std::string> cases[] = {
      {55, "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
      {56, "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
      {64, "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
  };
  for (const auto& [length, digest] : cases)
    EXPECT_EQ(hex(base::sha256(std::string(length, 'a'))), digest) << length;
}

TEST(Base64Url, EncodesTheRfc4648VectorsWithoutPaddingInTheUrlAlphabet) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"f", "Zg"},
      {"fo", "Zm8"},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg"},
      {"fooba", "Zm9vYmE"},
      {"foobar", "Zm9vYmFy"},
      {"\xfb\xff\xbf", "-_-_"},  // 62 and 63: where the url alphabet differs from base64's
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(base::base64url_encode(bytes), text);
}

std::vector<std::uint8_t> counting(std::size_t n) {
  std::vector<std::uint8_t> bytes(n);
  std::iota(bytes.begin(), bytes.end(), std::uint8_t{0});
  return bytes;
}

// The key 00 01 .. 0f and messages 00 01 .. n-1, as in the SipHash paper.
constexpr std::uint64_t kK0 = 0x0706050403020100ULL;
constexpr std::uint64_t kK1 = 0x0f0e0d0c0b0a0908ULL;

TEST(SipHash, TwoFourMatchesThePublishedVectors) {
  EXPECT_EQ(base::siphash24(kK0, kK1, counting(0)), 0x726fdb47dd0e0e31ULL);
  EXPECT_EQ(base::siphash24(kK0, kK1, counting(1)), 0x74f839c593dc67fdULL);
  EXPECT_EQ(base::siphash24(kK0, kK1, counting(15)), 0xa129ca6149be45e5ULL);  // the paper's example
}

// SipHash-1-3 has no vectors of its own in the paper. These come from an implementation of the
// paper's algorithm with one compression and three finalisation rounds, which reproduces the
// published 2-4 vectors above; with a zero key the same implementation agrees with CPython's
// bytes hash (SipHash-1-3 under PYTHONHASHSEED=0), written independently in C.
TEST(SipHash, OneThreeMatchesTheReferenceAlgorithm) {
  const std::pair<std::size_t, std::uint64_t> counted[] = {
      {0, 0xabac0158050fc4dcULL},  {1, 0xc9f49bf37d57ca93ULL},  {7, 0xd3927d989bb11140ULL},
      {8, 0x369095118d299a8eULL},  {15, 0xd320d86d2a519956ULL}, {16, 0xcc4fdd1a7d908b66ULL},
      {63, 0x9d199062b7bbb3a8ULL},
  };
  for (const auto& [length, hash] : counted)
    EXPECT_EQ(base::siphash13(kK0, kK1, counting(length)), hash) << length;

  const std::pair<std::string, std::uint64_t> zero_key[] = {
      {"a", 0x407448d2b89b1813ULL},
      {"abc", 0xc03bc3a0042630f2ULL},
      {"abcdefgh", 0x3f7b849c0b8e35eaULL},
      {"The quick brown fox jumps over the lazy dog", 0x8df676d3d00c451eULL},
  };
  for (const auto& [text, hash] : zero_key) {
    const std::span bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    EXPECT_EQ(base::siphash13(0, 0, bytes), hash) << text;
  }
}

}  // namespace
}  // namespace quellora::testing
