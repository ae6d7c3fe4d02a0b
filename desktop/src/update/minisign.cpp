#include "update/minisign.hpp"

#include <sodium.h>

#include <cstring>
#include <vector>

#include "platform/os/file.hpp"

namespace quellora::update {

namespace {

constexpr std::string_view kUntrusted = "untrusted comment:";
constexpr std::string_view kTrusted = "trusted comment: ";
constexpr std::size_t kMaxTrustedComment = 8192;

bool ensure_sodium() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

// Lines without their line ends; a final empty line (trailing newline) is dropped.
std::vector<std::string_view> lines(std::string_view text) {
  std::vector<std::string_view> out;
  while (!text.empty()) {
    auto end = text.find('\n');
    auto line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    out.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return out;
}

bool looks_like_file(std::string_view text) { return text.starts_with(kUntrusted); }

base::Result<std::string> file_text(std::string_view text) {
  if (looks_like_file(text)) return std::string(text);
  auto decoded = decode_base64(text);
  if (!decoded || !looks_like_file(*decoded)) return base::fail("not a minisign file");
  return decoded;
}

}  // namespace

base::Result<std::string> decode_base64(std::string_view text) {
  if (!ensure_sodium()) return base::fail("libsodium could not start");
  std::string out(text.size() / 4 * 3 + 3, '\0');
  std::size_t length = 0;
  const char* end = nullptr;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                        text.size(), nullptr, &length, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size())
    return base::fail("not base64");
  out.resize(length);
  return out;
}

base::Result<PublicKey> parse_public_key(std::string_view text) {
  std::string owned;
  std::string_view key_line = text;
  if (!text.starts_with("RW")) {
    auto file = file_text(text);
    if (!file) return base::fail("the public key is not a minisign key");
    owned = std::move(*file);
    const auto all = lines(owned);
    if (all.size() != 2) return base::fail("the public key file has the wrong shape");
    key_line = all[1];
  }
  const auto raw = decode_base64(key_line);
  if (!raw || raw->size() != 42 || raw->compare(0, 2, "Ed") != 0)
    return base::fail("the public key is not an Ed25519 minisign key");
  PublicKey key;
  std::memcpy(key.key_id.data(), raw->data() + 2, 8);
  std::memcpy(key.key.data(), raw->data() + 10, 32);
  return key;
}

base::Result<Signature> parse_signature(std::string_view text) {
  auto file = file_text(text);
  if (!file) return base::fail("the signature is not a minisign signature");
  const auto all = lines(*file);
  if (all.size() != 4 || !all[0].starts_with(kUntrusted) || !all[2].starts_with(kTrusted))
    return base::fail("the signature file has the wrong shape");

  const auto raw = decode_base64(all[1]);
  if (!raw || raw->size() != 74) return base::fail("the signature line is malformed");
  Signature sig;
  const std::string_view algorithm(raw->data(), 2);
  if (algorithm == "ED")
    sig.prehashed = true;
  else if (algorithm != "Ed")
    return base::fail("unknown signature algorithm");
  std::memcpy(sig.key_id.data(), raw->data() + 2, 8);
  std::memcpy(sig.signature.data(), raw->data() + 10, 64);

  sig.trusted_comment = std::string(all[2].substr(kTrusted.size()));
  if (sig.trusted_comment.size() > kMaxTrustedComment)
    return base::fail("the trusted comment is too long");

  const auto global = decode_base64(all[3]);
  if (!global || global->size() != 64) return base::fail("the global signature is malformed");
  std::memcpy(sig.global_signature.data(), global->data(), 64);
  return sig;
}

Prehash::Prehash() {
  static_assert(sizeof(crypto_generichash_state) <= sizeof(state_));
  ensure_sodium();
  crypto_generichash_init(reinterpret_cast<crypto_generichash_state*>(state_.data()), nullptr, 0,
                          crypto_generichash_BYTES_MAX);
}

void Prehash::update(std::span<const std::byte> bytes) {
  crypto_generichash_update(reinterpret_cast<crypto_generichash_state*>(state_.data()),
                            reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

std::array<std::uint8_t, 64> Prehash::finish() {
  std::array<std::uint8_t, 64> out{};
  crypto_generichash_final(reinterpret_cast<crypto_generichash_state*>(state_.data()), out.data(),
                           out.size());
  return out;
}

base::Result<std::string> verify(const PublicKey& key, const Signature& signature,
                                 const std::array<std::uint8_t, 64>& prehash) {
  if (!ensure_sodium()) return base::fail("libsodium could not start");
  if (signature.key_id != key.key_id) return base::fail("signed by another key");
  if (!signature.prehashed) return base::fail("legacy signatures are refused");
  if (crypto_sign_verify_detached(signature.signature.data(), prehash.data(), prehash.size(),
                                  key.key.data()) != 0)
    return base::fail("the signature does not match the file");
  std::vector<unsigned char> global(signature.signature.begin(), signature.signature.end());
  global.insert(global.end(), signature.trusted_comment.begin(), signature.trusted_comment.end());
  if (crypto_sign_verify_detached(signature.global_signature.data(), global.data(), global.size(),
                                  key.key.data()) != 0)
    return base::fail("the trusted comment is not signed");
  return signature.trusted_comment;
}

base::Result<std::string> verify_file(const PublicKey& key, const Signature& signature,
                                      const std::filesystem::path& file) {
  // Refuse early: there is no point reading a file the key or the algorithm rules out.
  if (signature.key_id != key.key_id) return base::fail("signed by another key");
  if (!signature.prehashed) return base::fail("legacy signatures are refused");
  const auto opened = platform::os::open_sequential(file);
  if (!opened) return base::fail("cannot read the package");
  Prehash hash;
  std::vector<std::byte> block(256 * 1024);
  for (std::uint64_t at = 0;;) {
    const auto n = platform::os::read_at(*opened, at, block);
    if (!n) return base::fail("cannot read the package");
    if (*n == 0) break;
    hash.update(std::span(block.data(), *n));
    at += *n;
  }
  return verify(key, signature, hash.finish());
}

std::string trusted_version(std::string_view comment) {
  constexpr std::string_view kField = "version:";
  while (!comment.empty()) {
    const auto end = comment.find_first_of(" \t");
    const auto field = comment.substr(0, end);
    if (field.starts_with(kField)) return std::string(field.substr(kField.size()));
    if (end == std::string_view::npos) break;
    comment.remove_prefix(end + 1);
  }
  return {};
}

}  // namespace quellora::update
