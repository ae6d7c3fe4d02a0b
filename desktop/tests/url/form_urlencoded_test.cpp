// application/x-www-form-urlencoded, as the sign-in reads the start address's query and writes
// request bodies.

#include <gtest/gtest.h>

#include "url/form_urlencoded.hpp"

namespace {

using quellora::url::FormPairs;
using quellora::url::parse_form_urlencoded;
using quellora::url::serialize_form_urlencoded;

TEST(FormUrlencoded, Parses) {
  struct Case {
    const char* input;
    FormPairs expected;
  };
  const Case cases[] = {
      {"action=google_sign_in_start&x=1", {{"action", "google_sign_in_start"}, {"x", "1"}}},
      {"a+b=c+d%20e", {{"a b", "c d e"}}},
      {"a=%2B&b=%26&%3D=c", {{"a", "+"}, {"b", "&"}, {"=", "c"}}},
      {"&&a&&b=&", {{"a", ""}, {"b", ""}}},
      {"=v&a=b=c", {{"", "v"}, {"a", "b=c"}}},
      {"%zz=%4&%", {{"%zz", "%4"}, {"%", ""}}},
      {"e=%E2%82%ac", {{"e", "\xE2\x82\xAC"}}},
      {"bad=%FF%C3", {{"bad", "\xEF\xBF\xBD\xEF\xBF\xBD"}}},
      {"", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(parse_form_urlencoded(c.input), c.expected);
  }
}

TEST(FormUrlencoded, Serializes) {
  EXPECT_EQ(serialize_form_urlencoded({{"a b", "c&d=e"}, {"x", ""}}), "a+b=c%26d%3De&x=");
  EXPECT_EQ(serialize_form_urlencoded({{"keep", "*-._"}, {"enc", "~!'()+%/:?#"}}),
            "keep=*-._&enc=%7E%21%27%28%29%2B%25%2F%3A%3F%23");
  EXPECT_EQ(serialize_form_urlencoded({{"\xE2\x82\xAC", "\n"}}), "%E2%82%AC=%0A");
  EXPECT_EQ(serialize_form_urlencoded({}), "");
}

TEST(FormUrlencoded, RoundTrips) {
  const FormPairs pairs = {{"code", "4/0A+b&c=d"}, {"state", "x y%z"}, {"", ""}, {"\xC3\xA9", "!"}};
  EXPECT_EQ(parse_form_urlencoded(serialize_form_urlencoded(pairs)), pairs);
}

}  // namespace
