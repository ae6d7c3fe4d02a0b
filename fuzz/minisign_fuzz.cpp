// The minisign key and signature readers over arbitrary text, and verification of whatever
// parses against a fixed key: nothing may crash, and a random signature must not verify.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "update/minisign.hpp"

using namespace quellora::update;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)parse_public_key(text);
  (void)trusted_version(text);
  const auto signature = parse_signature(text);
  if (!signature) return 0;

  // The published test key; the fuzzer cannot forge its signatures.
  static const PublicKey key =
      parse_public_key("RWQf6LRCGA9i53mlYecO4IzT51TGPpvWucNSCh1CBM0QTaLn73Y7GFO3").value();
  Prehash hash;
  hash.update(std::as_bytes(std::span(data, size)));
  if (verify(key, *signature, hash.finish())) std::abort();
  return 0;
}
