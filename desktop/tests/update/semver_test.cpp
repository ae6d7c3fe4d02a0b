// Precedence of semantic versions, as the update check uses it to decide "newer".
#include <gtest/gtest.h>

#include "update/semver.hpp"

namespace quellora::update {
namespace {

TEST(SemVer, PrecedenceFollowsTheOrderedChain) {
  // Each entry has a strictly higher precedence than the one before it.
  const char* chain[] = {"0.9.9",
                         "1.0.0-0",
                         "1.0.0-2",
                         "1.0.0-10",
                         "1.0.0-alpha",
                         "1.0.0-alpha.1",
                         "1.0.0-alpha.beta",
                         "1.0.0-beta",
                         "1.0.0-beta.2",
                         "1.0.0-beta.11",
                         "1.0.0-rc.1",
                         "1.0.0",
                         "1.0.1",
                         "1.1.0-rc.1",
                         "1.1.0",
                         "1.2.0",
                         "1.10.0",
                         "2.0.0",
                         "10.0.0",
                         "18446744073709551615.0.0"};
  for (std::size_t i = 0; i < std::size(chain); ++i) {
    for (std::size_t j = 0; j < std::size(chain); ++j) {
      EXPECT_EQ(is_newer(chain[j], chain[i]), j > i) << chain[j] << " vs " << chain[i];
    }
  }
}

TEST(SemVer, BuildPartsAreReadButDoNotChangePrecedence) {
  const auto v = parse_semver("1.2.3-rc.1+build.7");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->build, "build.7");
  EXPECT_EQ((v->pre_release), (std::vector<std::string>{"rc", "1"}));
  EXPECT_FALSE(is_newer("1.1.0+b2", "1.1.0+b1"));
  EXPECT_FALSE(is_newer("1.1.0+b1", "1.1.0"));
  EXPECT_TRUE(is_newer("1.1.1+b1", "1.1.0+zzz"));
}

TEST(SemVer, MalformedVersionsAreNeverNewer) {
  for (const char* bad : {"", "1", "1.2", "1.2.3.4", "v1.2.3", "01.2.3", "1.02.3", "1.2.3-",
                          "1.2.3-01", "1.2.3-a..b", "1.2.3+", "1.2.3+a_b", " 1.2.3", "1.2.3 ",
                          "1.2.-3", "18446744073709551616.0.0", "1.2.3-ä"}) {
    EXPECT_FALSE(parse_semver(bad)) << bad;
    EXPECT_FALSE(is_newer(bad, "0.0.1")) << bad;
    EXPECT_FALSE(is_newer("9.9.9", bad)) << bad;
  }
  EXPECT_TRUE(parse_semver("1.2.3-0a.00a"));  // leading zeros are fine in words
}

}  // namespace
}  // namespace quellora::update
