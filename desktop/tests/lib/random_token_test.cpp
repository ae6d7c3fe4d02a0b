// The sign-in's random tokens and PKCE challenges, made from the hash and encoding routines.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "lib/random_token.hpp"

namespace quellora::testing {
namespace {

TEST(Pkce, ChallengeOfTheRfc7636Example) {
  EXPECT_EQ(app::pkce_challenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
            "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

TEST(RandomToken, FortyThreeUrlCharactersAndNeverTheSameTwice) {
  std::set<std::string> seen;
  for (int i = 0; i < 1000; ++i) {
    const std::string token = app::random_token();
    ASSERT_EQ(token.size(), 43u);
    ASSERT_EQ(
        token.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
        std::string::npos)
        << token;
    seen.insert(token);
  }
  EXPECT_EQ(seen.size(), 1000u);
}

}  // namespace
}  // namespace quellora::testing
