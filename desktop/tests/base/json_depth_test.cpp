// JSON read in one pass under a bound on its nesting.
#include "base/json_depth.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quellora::base {
namespace {

std::string nested(std::size_t levels) {
  return std::string(levels, '[') + std::string(levels, ']');
}

TEST(JsonDepth, ReadsUpToTheBoundAndStopsPastIt) {
  struct Case {
    std::string text;
    bool parsed;
    bool too_deep;
  };
  const Case cases[] = {
      {nested(kMaxJsonDepth), true, false},
      {nested(kMaxJsonDepth + 1), false, true},
      {"{\"a\":" + nested(kMaxJsonDepth - 1) + "}", true, false},
      {"{\"a\":" + nested(kMaxJsonDepth) + "}", false, true},
      {nested(100000), false, true},  // refused at the bound, long before the stack could suffer
      {"[\"" + std::string(1000, '[') + "\"]", true, false},  // brackets in a string are text
      {"{not json", false, false},
      {"[1] trailing", false, false},
      {"", false, false},
      {"\"\xC3\x28\"", false, false},  // a string that is not UTF-8
  };
  for (const Case& c : cases) {
    bool too_deep = false;
    const auto value = parse_json_within(c.text, too_deep);
    EXPECT_EQ(value.has_value(), c.parsed) << c.text.substr(0, 40);
    EXPECT_EQ(too_deep, c.too_deep) << c.text.substr(0, 40);
  }
  bool too_deep = false;
  EXPECT_EQ(*parse_json_within(R"({"b":[1,{"c":null}],"a":"x"})", too_deep),
            Json::parse(R"({"a":"x","b":[1,{"c":null}]})"));
}

}  // namespace
}  // namespace quellora::base
