// The rules an update must pass, with packages signed here by a key pair made for the test
// (test_signer.hpp).
#include "update/update_rules.hpp"

#include <gtest/gtest.h>

#include <string>

#include "update/test_signer.hpp"

namespace quellora::update {
namespace {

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
  const std::string kManifest = R"({"version":"1.2.0","platforms":{")" +
                                manifest_platform(InstallForm::single_file) +
                                R"(":{"url":"https://site.test/q","signature":"s1"},")" +
                                manifest_platform(InstallForm::deb) +
                                R"(":{"url":"https://site.test/q.deb","signature":"s2"}}})";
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
