/*
 * Judges an update in stages: read_check reads the release answer, admit screens the signature
 * text, and accept takes a Signature such as admit returns, together with the package's prehash
 * and first bytes. Each stage is const and ends at its first failure.
 */
#include "update/update_rules.hpp"

namespace quellora::update {

base::Result<std::optional<Release>> UpdateRules::read_check(int status,
                                                             std::string_view body) const {
  return read_check_answer(status, body, manifest_platform(form_), current_version_);
}

base::Result<Signature> UpdateRules::admit(std::string_view text) const {
  auto signature = TRY(parse_signature(text));
  if (signature.key_id != key_.key_id) return base::fail("signed by another key");
  if (!signature.prehashed) return base::fail("legacy signatures are refused");
  return signature;
}

base::Result<void> UpdateRules::accept(const Signature& signature,
                                       const std::array<std::uint8_t, 64>& prehash,
                                       std::string_view offered_version,
                                       std::span<const std::byte> head) const {
  const auto trusted = TRY(verify(key_, signature, prehash));
  // Reads the version out of what verify returned, so it is compared only after the signature
  // check has passed.
  if (trusted_version(trusted) != offered_version)
    return base::fail("the signed version is not the offered one");
  if (!has_package_magic(form_, head))
    return base::fail("the package is not of this install's form");
  return {};
}

}  // namespace quellora::update
