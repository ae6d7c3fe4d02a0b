// The raw pieces and failure values the host relies on, and bounded work on hostile input.

#include <gtest/gtest.h>

#include <string>

#include "url/host.hpp"
#include "url/url.hpp"

namespace {

namespace url = quellora::url;

TEST(UrlApi, RawPiecesOfATypicalAddress) {
  const auto parsed = url::parse("HTTPS://User:Pa%20ss@Site.Example:443/api.php?action=x&y#top");
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(parsed->scheme(), "https");
  EXPECT_TRUE(parsed->is_special());
  EXPECT_EQ(parsed->username(), "User");
  EXPECT_EQ(parsed->password(), "Pa%20ss");
  EXPECT_EQ(parsed->host_string(), "site.example");
  EXPECT_EQ(parsed->host_kind(), url::HostKind::kDomain);
  EXPECT_EQ(parsed->port_number(), std::nullopt) << "the default port is not kept";
  EXPECT_EQ(parsed->path(), "/api.php");
  EXPECT_EQ(parsed->query(), "action=x&y");
  EXPECT_EQ(parsed->fragment(), "top");
  EXPECT_EQ(parsed->origin(), "https://site.example");
}

TEST(UrlApi, EmptyAndMissingPiecesDiffer) {
  const auto empty = url::parse("https://a.example/?#");
  const auto missing = url::parse("https://a.example/");
  ASSERT_TRUE(empty && missing);
  EXPECT_EQ(empty->query(), "");
  EXPECT_EQ(empty->fragment(), "");
  EXPECT_EQ(missing->query(), std::nullopt);
  EXPECT_EQ(missing->fragment(), std::nullopt);
  EXPECT_EQ(empty->search(), "") << "the getter hides an empty query";
  EXPECT_EQ(empty->href(), "https://a.example/?#");
}

TEST(UrlApi, HostKindsAndPorts) {
  struct Case {
    const char* input;
    url::HostKind kind;
    const char* host;
    std::optional<std::uint16_t> port;
  };
  const Case cases[] = {
      {"http://0x7f.1:8080/", url::HostKind::kIpv4, "127.0.0.1", 8080},
      {"http://[0:0::1]/", url::HostKind::kIpv6, "[::1]", std::nullopt},
      {"sc://H%41st:1/", url::HostKind::kOpaque, "H%41st", 1},
      {"file:///etc/hosts", url::HostKind::kEmpty, "", std::nullopt},
      {"file://localhost/x", url::HostKind::kEmpty, "", std::nullopt},
      {"https://bücher.example:443/", url::HostKind::kDomain, "xn--bcher-kva.example",
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    const auto parsed = url::parse(c.input);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->host_kind(), c.kind);
    EXPECT_EQ(parsed->host_string(), c.host);
    EXPECT_EQ(parsed->port_number(), c.port);
  }
  EXPECT_FALSE(url::parse("mailto:a@b.example")->host_string().has_value());
}

TEST(UrlApi, FailuresAreValuesWithAReason) {
  struct Case {
    const char* input;
    url::ParseError error;
  };
  const Case cases[] = {
      {"/relative", url::ParseError::kMissingScheme},
      {"https://", url::ParseError::kHostMissing},
      {"https://user@/", url::ParseError::kHostMissing},
      {"https://a.example:65536/", url::ParseError::kInvalidPort},
      {"https://a.example:8o/", url::ParseError::kInvalidPort},
      {"https://a b.example/", url::ParseError::kInvalidDomain},
      {"https://\xE2\x80\x8D.example/", url::ParseError::kInvalidDomain},
      {"sc://a<b/", url::ParseError::kInvalidHost},
      {"https://1.2.3.256/", url::ParseError::kInvalidIpv4},
      {"https://[1::2::3]/", url::ParseError::kInvalidIpv6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    const auto parsed = url::parse(c.input);
    ASSERT_FALSE(parsed.has_value());
    EXPECT_EQ(parsed.error(), c.error);
    EXPECT_FALSE(url::describe(parsed.error()).empty());
  }
}

TEST(UrlApi, ResolvesAgainstABase) {
  const auto base = url::parse("https://site.example/a/b/c?q#f");
  ASSERT_TRUE(base.has_value());
  EXPECT_EQ(url::parse("../d", &*base)->href(), "https://site.example/a/d");
  EXPECT_EQ(url::parse("?n", &*base)->href(), "https://site.example/a/b/c?n");
  EXPECT_EQ(url::parse("//other.example", &*base)->href(), "https://other.example/");
  EXPECT_EQ(url::parse("", &*base)->href(), "https://site.example/a/b/c?q");
}

TEST(UrlApi, SetSearchReplacesTheWholeQuery) {
  auto page = url::parse("https://site.example/index.html?old=1#keep");
  ASSERT_TRUE(page.has_value());
  page->set_search("go=/sadhna-chamber%3Fstart%3D60");
  EXPECT_EQ(page->href(), "https://site.example/index.html?go=/sadhna-chamber%3Fstart%3D60#keep");
  page->set_search("?a b#c'");
  EXPECT_EQ(page->query(), "a%20b%23c%27");
  page->set_search("");
  EXPECT_EQ(page->query(), std::nullopt);
  EXPECT_EQ(page->href(), "https://site.example/index.html#keep");
}

// Hostile input: long, deeply nested or full of separators. Each parse must end, with output
// proportional to the input.
TEST(UrlApi, HostileInputStaysBounded) {
  const std::string long_dots = "https://a.example/" + std::string(200000, '.') + "/x";
  const std::string many_parents = [] {
    std::string s = "https://a.example";
    for (int i = 0; i < 50000; ++i) s += "/..";
    return s;
  }();
  const std::string many_ats = "https://" + std::string(100000, '@') + "a.example/";
  const std::string long_port = "https://a.example:" + std::string(100000, '9') + "/";
  const std::string long_ipv4 = "https://0x" + std::string(100000, 'f') + "/";
  const std::string invalid_utf8 = "https://a.example/\xC3\x28\xFF\xED\xA0\x80?\xF0\x9F#\x80";
  const std::string inputs[] = {long_dots, many_parents, many_ats,
                                long_port, long_ipv4,    invalid_utf8};
  for (const auto& input : inputs) {
    const auto parsed = url::parse(input);
    if (parsed) {
      EXPECT_LE(parsed->href().size(), input.size() * 9 + 16);
    }
  }
  EXPECT_EQ(url::parse(many_parents)->href(), "https://a.example/");
  EXPECT_FALSE(url::parse(long_port).has_value());
  EXPECT_FALSE(url::parse(long_ipv4).has_value());
  EXPECT_EQ(url::parse(invalid_utf8)->href(),
            "https://a.example/%EF%BF%BD(%EF%BF%BD%EF%BF%BD%EF%BF%BD%EF%BF%BD"
            "?%EF%BF%BD#%EF%BF%BD");
}

}  // namespace
