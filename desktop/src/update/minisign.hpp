#pragma once
// Minisign public keys and signatures, verified with libsodium. Only prehashed signatures
// ("ED": Ed25519 over the BLAKE2b-512 of the file) are accepted; the legacy form that signs
// the whole file ("Ed") is refused, so a file never has to be held in memory.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "base/error.hpp"

namespace quellora::update {

using KeyId = std::array<std::uint8_t, 8>;

struct PublicKey {
  KeyId key_id{};
  std::array<std::uint8_t, 32> key{};
};

struct Signature {
  bool prehashed = false;  // "ED"; false for the legacy "Ed"
  KeyId key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;  // the text after "trusted comment: "
  std::array<std::uint8_t, 64> global_signature{};
};

// Standard base64 with padding; nothing else is accepted.
base::Result<std::string> decode_base64(std::string_view text);

// A public key given as the two-line key file, as its base64 (the configured form), or as
// the bare key line.
base::Result<PublicKey> parse_public_key(std::string_view text);

// A signature given as the four-line signature file or as its base64.
base::Result<Signature> parse_signature(std::string_view text);

// Hashes a file's bytes as they arrive (BLAKE2b-512, the prehash of "ED" signatures).
class Prehash {
 public:
  Prehash();
  void update(std::span<const std::byte> bytes);
  std::array<std::uint8_t, 64> finish();

 private:
  alignas(64) std::array<std::uint8_t, 384> state_{};
};

// Checks the signature against the key and the file's prehash: key id, algorithm, the
// signature over the prehash, then the global signature over signature + trusted comment.
// On success returns the trusted comment, which the caller may now rely on.
base::Result<std::string> verify(const PublicKey& key, const Signature& signature,
                                 const std::array<std::uint8_t, 64>& prehash);

// The same for a file on disk, read in small blocks.
base::Result<std::string> verify_file(const PublicKey& key, const Signature& signature,
                                      const std::filesystem::path& file);

// The value of "version:<v>" in a trusted comment (fields separated by tabs or spaces), or
// empty when there is none.
std::string trusted_version(std::string_view trusted_comment);

}  // namespace quellora::update
