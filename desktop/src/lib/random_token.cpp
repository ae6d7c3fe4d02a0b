#include "lib/random_token.hpp"

#include <array>
#include <chrono>
#include <cstdint>
#include <span>
#include <vector>

#include "base/base64url.hpp"
#include "base/sha256.hpp"
#include "base/siphash.hpp"
#include "platform/os/random.hpp"

namespace quellora::app {

namespace {

void append_le(std::vector<std::uint8_t>& pool, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) pool.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// This thread's SipHash keys: drawn once from the system's random source; the first half
// moves on by one for every hasher keyed from them, so no two hashers share a key.
struct ThreadKeys {
  std::uint64_t k0 = 0;
  std::uint64_t k1 = 0;

  ThreadKeys() {
    std::array<std::uint64_t, 2> drawn{};
    // On failure the other sources of the pool still count.
    (void)platform::os::random_bytes(std::as_writable_bytes(std::span(drawn)));
    k0 = drawn[0];
    k1 = drawn[1];
  }

  std::pair<std::uint64_t, std::uint64_t> next() {
    const std::pair keys{k0, k1};
    ++k0;
    return keys;
  }
};

std::uint64_t keyed_hash_of_index(std::uint64_t index) {
  thread_local ThreadKeys keys;
  const auto [k0, k1] = keys.next();
  std::array<std::uint8_t, 8> message{};
  for (int i = 0; i < 8; ++i) message[i] = static_cast<std::uint8_t>(index >> (8 * i));
  return base::siphash13(k0, k1, message);
}

}  // namespace

std::string random_token() {
  std::vector<std::uint8_t> pool;
  pool.reserve(32 + 4 * 8 + 16);

  if (std::array<std::uint8_t, 32> bytes{};
      platform::os::random_bytes(std::as_writable_bytes(std::span(bytes))))
    pool.insert(pool.end(), bytes.begin(), bytes.end());

  for (std::uint64_t i = 0; i < 4; ++i) append_le(pool, keyed_hash_of_index(i));

  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const auto nanoseconds =
      std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count();
  if (nanoseconds > 0) {
    // As an unsigned 128-bit number, little-endian: the high half is zero for a long while.
    append_le(pool, static_cast<std::uint64_t>(nanoseconds));
    append_le(pool, 0);
  }

  return base::base64url_encode(base::sha256(pool));
}

std::string pkce_challenge(std::string_view verifier) {
  return base::base64url_encode(base::sha256(verifier));
}

}  // namespace quellora::app
