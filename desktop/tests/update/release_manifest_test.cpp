// The check answer and the release manifest: which answers are an update, none, or a failure.
#include <gtest/gtest.h>

#include "update/release_manifest.hpp"

namespace quellora::update {
namespace {

constexpr const char* kPlatforms = R"({
  "version": "1.2.0", "notes": "Calmer bells", "pub_date": "2026-12-01T00:00:00Z",
  "platforms": {
    "linux-x86_64": {"url": "https://site.test/downloads/q", "signature": "c2ln"},
    "linux-x86_64-deb": {"url": "https://site.test/downloads/q.deb", "signature": "ZGVi"},
    "windows-x86_64": {"url": "https://site.test/downloads/q.msi", "signature": "d2lu"}
  }})";

TEST(ReleaseManifest, TakesTheEntryOfItsOwnForm) {
  const auto single = decode_manifest(kPlatforms, "linux-x86_64");
  ASSERT_TRUE(single) << single.error().message;
  EXPECT_EQ(single->version, "1.2.0");
  EXPECT_EQ(single->notes, "Calmer bells");
  EXPECT_EQ(single->pub_date, "2026-12-01T00:00:00Z");
  EXPECT_EQ(single->url, "https://site.test/downloads/q");
  EXPECT_EQ(single->signature, "c2ln");
  const auto deb = decode_manifest(kPlatforms, "linux-x86_64-deb");
  ASSERT_TRUE(deb);
  EXPECT_EQ(deb->url, "https://site.test/downloads/q.deb");
}

TEST(ReleaseManifest, TopLevelPackageWhenThereAreNoPlatforms) {
  const auto r = decode_manifest(
      R"({"version":"1.2.0","url":"https://site.test/p","signature":"s"})", "linux-x86_64-deb");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->url, "https://site.test/p");
  EXPECT_EQ(r->notes, "");
}

TEST(ReleaseManifest, ShapeErrorsAreRefused) {
  for (
      const char* body : {
          "",
          "not json",
          "[]",
          "null",
          R"({"version":"1.2"})",
          R"({"version":12,"url":"https://a/p","signature":"s"})",
          R"({"version":"1.2.0","notes":5,"url":"https://a/p","signature":"s"})",
          R"({"version":"1.2.0","url":"https://a/p"})",
          R"({"version":"1.2.0","url":"","signature":"s"})",
          R"({"version":"1.2.0","url":"file:///etc/passwd","signature":"s"})",
          R"({"version":"1.2.0","platforms":[],"url":"https://a/p","signature":"s"})",
          R"({"version":"1.2.0","platforms":{"windows-x86_64":{"url":"https://a/p","signature":"s"}}})",
          R"({"version":"1.2.0","platforms":{"linux-x86_64":{"url":"https://a/p","signature":7}}})",
      }) {
    EXPECT_FALSE(decode_manifest(body, "linux-x86_64")) << body;
  }
}

TEST(ReleaseManifest, CheckAnswerTable) {
  struct Row {
    int status;
    const char* body;
    enum { update, none, failure } expect;
  };
  const Row rows[] = {
      {204, "", Row::none},
      {200, kPlatforms, Row::update},
      {201, kPlatforms, Row::update},
      {200, R"({"version":"1.1.0","platforms":{}})", Row::none},  // same version
      {200, R"({"version":"1.0.0"})", Row::none},                 // older, nothing to install
      {200, R"({"version":"1.1.0-rc.9","url":"https://a/p","signature":"s"})", Row::none},
      {200, R"({"version":"1.1.1-rc.1","url":"https://a/p","signature":"s"})", Row::update},
      {200, R"({"version":"1.3.0"})", Row::failure},  // newer but nothing for this platform
      {200, "{\"version\":", Row::failure},
      {200, R"({"version":"one"})", Row::failure},
      {304, "", Row::failure},
      {404, kPlatforms, Row::failure},
      {500, "", Row::failure},
      {503, kPlatforms, Row::failure},
  };
  for (const auto& row : rows) {
    const auto answer = read_check_answer(row.status, row.body, "linux-x86_64", "1.1.0");
    const auto got = !answer ? Row::failure : *answer ? Row::update : Row::none;
    EXPECT_EQ(got, row.expect) << row.status << " " << row.body;
  }
}

TEST(ReleaseManifest, EndpointPlaceholdersAreFilledAndEncoded) {
  EXPECT_EQ(fill_endpoint("https://site.test/api.php?action=desktop_update&target={{target}}"
                          "&arch={{arch}}&current_version={{current_version}}",
                          "linux", "x86_64", "1.1.0-rc.1+b.2"),
            "https://site.test/api.php?action=desktop_update&target=linux&arch=x86_64"
            "&current_version=1.1.0-rc.1%2Bb.2");
}

}  // namespace
}  // namespace quellora::update
