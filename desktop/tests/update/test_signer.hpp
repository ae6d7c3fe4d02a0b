#pragma once
// Packages signed in the test by a key pair made for it, the way the release tool signs:
// Ed25519 over the file's BLAKE2b-512, then over the signature and the trusted comment.

#include <gtest/gtest.h>
#include <sodium.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "update/minisign.hpp"

namespace quellora::update {

inline std::span<const std::byte> bytes(std::string_view text) {
  return std::as_bytes(std::span(text.data(), text.size()));
}

inline std::array<std::uint8_t, 64> prehash_of(std::string_view file) {
  Prehash hash;
  hash.update(bytes(file));
  return hash.finish();
}

inline std::string base64(std::span<const unsigned char> data) {
  std::string out(sodium_base64_encoded_len(data.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), data.data(), data.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // the terminating zero
  return out;
}

class Signer {
 public:
  explicit Signer(std::uint8_t id) {
    EXPECT_GE(sodium_init(), 0);
    crypto_sign_keypair(key_.key.data(), secret_.data());
    key_.key_id.fill(id);
  }
  const PublicKey& key() const { return key_; }

  // The four-line signature file of `file`; `algorithm` "Ed" is the legacy form.
  std::string sign(std::string_view file, std::string_view trusted_comment,
                   std::string_view algorithm = "ED") const {
    const auto digest = prehash_of(file);
    std::vector<unsigned char> line(algorithm.begin(), algorithm.end());
    line.insert(line.end(), key_.key_id.begin(), key_.key_id.end());
    std::array<unsigned char, 64> signature{};
    crypto_sign_detached(signature.data(), nullptr, digest.data(), digest.size(), secret_.data());
    line.insert(line.end(), signature.begin(), signature.end());
    std::vector<unsigned char> global_input(signature.begin(), signature.end());
    global_input.insert(global_input.end(), trusted_comment.begin(), trusted_comment.end());
    std::array<unsigned char, 64> global{};
    crypto_sign_detached(global.data(), nullptr, global_input.data(), global_input.size(),
                         secret_.data());
    return "untrusted comment: signature from the test key\n" + base64(line) +
           "\ntrusted comment: " + std::string(trusted_comment) + "\n" + base64(global) + "\n";
  }

 private:
  PublicKey key_;
  std::array<unsigned char, crypto_sign_SECRETKEYBYTES> secret_{};
};

inline const std::string kElf = std::string("\x7f") + "ELF\x02\x01 the new program";
inline const std::string kDeb = "!<arch>\ndebian-binary   2.0\n";
inline const std::string kMsi =
    std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + " a Windows Installer package";

}  // namespace quellora::update
