// Conformance with the URL test data of web-platform-tests (data/): every case of
// urltestdata.json and toascii.json, and the UTF-8 cases of percent-encoding.json.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "url/form_urlencoded.hpp"
#include "url/url.hpp"

namespace {

using nlohmann::json;
namespace url = quellora::url;

// Returns an empty array when the file can't be opened, so the caller's loop runs zero times and
// its check that total is above zero fails as well. ADD_FAILURE is non-fatal and doesn't stop the
// test by itself.
json load(const std::string& name) {
  const std::string path = std::string(QUELLORA_URL_TESTDATA) + "/" + name;
  std::ifstream file(path);
  if (!file) {
    ADD_FAILURE() << "cannot read " << path;
    return json::array();
  }
  // Malformed JSON makes parse throw, so it surfaces as an exception rather than as an empty list.
  return json::parse(file);
}

// Maps a key of the test data to the accessor it names, so the expected values can be checked in a
// loop. An unknown name records a failure and yields an empty string.
std::string getter(const url::Url& parsed, const std::string& name) {
  if (name == "href") return parsed.href();
  if (name == "origin") return parsed.origin();
  if (name == "protocol") return parsed.protocol();
  if (name == "username") return parsed.username();
  if (name == "password") return parsed.password();
  if (name == "host") return parsed.host();
  if (name == "hostname") return parsed.hostname();
  if (name == "port") return parsed.port();
  if (name == "pathname") return std::string(parsed.pathname());
  if (name == "search") return parsed.search();
  if (name == "hash") return parsed.hash();
  ADD_FAILURE() << "unknown getter " << name;
  return {};
}

// Parses like `new URL(input, base)`: a base that fails makes the whole call fail.
std::expected<url::Url, url::ParseError> parse_case(const json& entry) {
  const auto input = entry["input"].get<std::string>();
  // An absent base and a null one both mean no base. The contains test must come first, because
  // operator[] on a const json requires the key to exist.
  if (!entry.contains("base") || entry["base"].is_null()) return url::parse(input);
  const auto base = url::parse(entry["base"].get<std::string>());
  if (!base) return base;
  // The pointer refers to a local, so it is good only for the duration of this call.
  return url::parse(input, &*base);
}

TEST(UrlConformance, UrlTestData) {
  static const char* const kGetters[] = {"href",     "origin", "protocol", "username",
                                         "password", "host",   "hostname", "port",
                                         "pathname", "search", "hash"};
  int total = 0, passed = 0;
  for (const auto& entry : load("urltestdata.json")) {
    // The data arrays mix plain strings, used as remarks, with the case objects; only objects are
    // counted.
    if (!entry.is_object()) continue;
    ++total;
    SCOPED_TRACE("input " + entry["input"].dump() + " base " + entry.value("base", json()).dump());
    const auto parsed = parse_case(entry);
    if (entry.value("failure", false)) {
      // The streamed href is evaluated only when the expectation fails, which is exactly when
      // parsed holds a value to dereference.
      EXPECT_FALSE(parsed.has_value()) << "parsed as " << parsed->href();
      passed += !parsed.has_value();
      continue;
    }
    if (!parsed) {
      ADD_FAILURE() << "failed: " << url::describe(parsed.error());
      continue;
    }
    bool ok = true;
    for (const char* name : kGetters) {
      // A case need not list every getter; those it leaves out are not checked.
      if (!entry.contains(name)) continue;
      const auto actual = getter(*parsed, name);
      EXPECT_EQ(actual, entry[name].get<std::string>()) << name;
      // EXPECT_EQ gives no result back, so the comparison is repeated to keep the tally for the
      // summary line.
      ok = ok && actual == entry[name].get<std::string>();
    }
    if (entry.contains("searchParams")) {
      // A URL without a query is treated like one with an empty query.
      const auto query = parsed->query().value_or("");
      const auto params = url::serialize_form_urlencoded(url::parse_form_urlencoded(query));
      EXPECT_EQ(params, entry["searchParams"].get<std::string>()) << "searchParams";
      ok = ok && params == entry["searchParams"].get<std::string>();
    }
    // A serialised URL reads back as itself.
    const auto reparsed = url::parse(parsed->href());
    // Fatal, since the next line dereferences reparsed: a failure here ends the whole test,
    // leaving later cases unrun and the summary unprinted.
    ASSERT_TRUE(reparsed.has_value()) << parsed->href();
    EXPECT_EQ(reparsed->href(), parsed->href());
    passed += ok;
  }
  // Without this, a missing or empty data file would run no case and the loop alone would report
  // nothing wrong.
  EXPECT_GT(total, 0);
  std::printf("urltestdata.json: %d of %d cases passed\n", passed, total);
}

TEST(UrlConformance, ToAscii) {
  int total = 0, passed = 0;
  for (const auto& entry : load("toascii.json")) {
    if (!entry.is_object()) continue;
    ++total;
    const auto input = entry["input"].get<std::string>();
    SCOPED_TRACE("input " + entry["input"].dump());
    const auto parsed = url::parse("https://" + input + "/x");
    // A null output marks a host that must be rejected.
    if (entry["output"].is_null()) {
      EXPECT_FALSE(parsed.has_value()) << "parsed as " << parsed->href();
      passed += !parsed.has_value();
      continue;
    }
    const auto expected = entry["output"].get<std::string>();
    if (!parsed) {
      ADD_FAILURE() << "failed: " << url::describe(parsed.error());
      continue;
    }
    EXPECT_EQ(parsed->host(), expected);
    EXPECT_EQ(parsed->hostname(), expected);
    // Shows that the host ended where the input did and took nothing from the path.
    EXPECT_EQ(parsed->pathname(), "/x");
    EXPECT_EQ(parsed->href(), "https://" + expected + "/x");
    passed += parsed->host() == expected && parsed->href() == "https://" + expected + "/x";
  }
  EXPECT_GT(total, 0);
  std::printf("toascii.json: %d of %d cases passed\n", passed, total);
}

// The parser always encodes as UTF-8, so only the "utf-8" outputs apply. The fragment and the
// query of a special URL must both come out as listed.
TEST(UrlConformance, PercentEncodingUtf8) {
  int total = 0, passed = 0;
  for (const auto& entry : load("percent-encoding.json")) {
    // The object test guards the lookup after it: indexing a string entry by key would throw.
    if (!entry.is_object() || !entry["output"].contains("utf-8")) continue;
    ++total;
    const auto input = entry["input"].get<std::string>();
    const auto expected = entry["output"]["utf-8"].get<std::string>();
    SCOPED_TRACE("input " + entry["input"].dump());
    // One parse covers both encodings: for "á" the search must be "?%C3%A1" and the hash
    // "#%C3%A1". This relies on inputs without "#", which would end the query early.
    const auto parsed = url::parse("https://doesnotmatter.invalid/?" + input + "#" + input);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->search(), "?" + expected);
    EXPECT_EQ(parsed->hash(), "#" + expected);
    passed += parsed->search() == "?" + expected && parsed->hash() == "#" + expected;
  }
  EXPECT_GT(total, 0);
  std::printf("percent-encoding.json (utf-8): %d of %d cases passed\n", passed, total);
}

}  // namespace
