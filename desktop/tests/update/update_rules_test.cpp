// The rules an update must pass, with packages signed here by a key pair made for the test the
// way the release tool signs: Ed25519 over the file's BLAKE2b-512, then over the signature and
// the trusted comment.
#include "update/update_rules.hpp"

#include <gtest/gtest.h>
#include <sodium.h>

#include <string>
#include <vector>

namespace quellora::update {
namespace {

std::span<const std::byte> bytes(std::string_view text) {
  return std::as_bytes(std::span(text.data(), text.size()));
}

std::array<std::uint8_t, 64> prehash_of(std::string_view file) {
  Prehash hash;
  hash.update(bytes(file));
  return hash.finish();
}

std::string base64(std::span<const unsigned char> data) {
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

const std::string kElf = std::string("\x7f") + "ELF\x02\x01 the new program";
const std::string kDeb = "!<arch>\ndebian-binary   2.0\n";

TEST(UpdateRules, AdmitsOnlyOurKeyInThePrehashedForm) {
  const Signer ours(1), theirs(2);
  const UpdateRules rules(ours.key(), "1.1.0", InstallForm::single_file);
  const struct {
    std::string signature;
    const char* error;  // nullptr: admitted; empty: refused as unreadable
  } rows[] = {
      {ours.sign(kElf, "version:1.2.0"), nullptr},
      {theirs.sign(kElf, "version:1.2.0"), "signed by another key"},
      {ours.sign(kElf, "version:1.2.0", "Ed"), "legacy signatures are refused"},
      {"untrusted comment: nothing else\n", ""},
  };
  for (const auto& row : rows) {
    const auto admitted = rules.admit(row.signature);
    if (!row.error) {
      EXPECT_TRUE(admitted) << admitted.error().message;
      continue;
    }
    ASSERT_FALSE(admitted) << row.signature;
    if (*row.error) {
      EXPECT_EQ(admitted.error().message, row.error);
    }
  }
}

TEST(UpdateRules, AcceptsOnlyTheVerifiedOfferedVersionOfThisForm) {
  const Signer ours(1);
  const struct {
    InstallForm form;
    std::string signed_file, signed_comment, downloaded, offered;
    const char* error;  // nullptr: accepted
  } rows[] = {
      {InstallForm::single_file, kElf, "timestamp:1\tversion:1.2.0", kElf, "1.2.0", nullptr},
      {InstallForm::deb, kDeb, "version:1.2.0 file:q.deb", kDeb, "1.2.0", nullptr},
      // Other bytes than the signed ones.
      {InstallForm::single_file, kElf, "version:1.2.0", kElf + "!", "1.2.0",
       "the signature does not match the file"},
      // An older signed release offered as the new one: a rollback.
      {InstallForm::single_file, kElf, "version:1.0.0", kElf, "1.2.0",
       "the signed version is not the offered one"},
      {InstallForm::single_file, kElf, "timestamp:1", kElf, "1.2.0",
       "the signed version is not the offered one"},
      // Signed and offered, but a package of the other form.
      {InstallForm::single_file, kDeb, "version:1.2.0", kDeb, "1.2.0",
       "the package is not of this install's form"},
      {InstallForm::deb, kElf, "version:1.2.0", kElf, "1.2.0",
       "the package is not of this install's form"},
  };
  for (const auto& row : rows) {
    const UpdateRules rules(ours.key(), "1.1.0", row.form);
    const auto signature = rules.admit(ours.sign(row.signed_file, row.signed_comment));
    ASSERT_TRUE(signature) << signature.error().message;
    const auto accepted =
        rules.accept(*signature, prehash_of(row.downloaded), row.offered, bytes(row.downloaded));
    if (!row.error) {
      EXPECT_TRUE(accepted) << row.signed_comment << ": " << accepted.error().message;
    } else {
      ASSERT_FALSE(accepted) << row.signed_comment;
      EXPECT_EQ(accepted.error().message, row.error) << row.signed_comment;
    }
  }
  // A head that could not be read is no package of any form.
  const UpdateRules rules(ours.key(), "1.1.0", InstallForm::single_file);
  const auto signature = rules.admit(ours.sign(kElf, "version:1.2.0"));
  ASSERT_TRUE(signature);
  EXPECT_FALSE(rules.accept(*signature, prehash_of(kElf), "1.2.0", {}));
}

TEST(UpdateRules, CheckTakesThisFormsPackageOnlyWhenNewer) {
  const Signer ours(1);
  constexpr std::string_view kManifest = R"({"version":"1.2.0","platforms":{
      "linux-x86_64":{"url":"https://site.test/q","signature":"s1"},
      "linux-x86_64-deb":{"url":"https://site.test/q.deb","signature":"s2"}}})";
  const auto single =
      UpdateRules(ours.key(), "1.1.0", InstallForm::single_file).read_check(200, kManifest);
  ASSERT_TRUE(single && *single);
  EXPECT_EQ((*single)->url, "https://site.test/q");
  const auto deb = UpdateRules(ours.key(), "1.1.0", InstallForm::deb).read_check(200, kManifest);
  ASSERT_TRUE(deb && *deb);
  EXPECT_EQ((*deb)->url, "https://site.test/q.deb");
  EXPECT_EQ((*deb)->signature, "s2");

  const auto same = UpdateRules(ours.key(), "1.2.0", InstallForm::deb).read_check(200, kManifest);
  ASSERT_TRUE(same);
  EXPECT_FALSE(*same);
  EXPECT_FALSE(UpdateRules(ours.key(), "1.1.0", InstallForm::deb).read_check(500, ""));
}

}  // namespace
}  // namespace quellora::update
