// Which start addresses begin a sign-in, and what the browser is sent to.

#include <gtest/gtest.h>

#ifndef _WIN32
#include <dirent.h>
#include <unistd.h>
#endif

#include "lib/random_token.hpp"
#include "lib/sign_in_address.hpp"
#include "lib/sign_in_helpers.hpp"

namespace quellora::testing {
namespace {

// How many sockets this process holds open; Windows has no such list, so there it is not
// counted.
std::optional<std::size_t> open_sockets() {
#ifdef _WIN32
  return std::nullopt;
#else
  std::size_t count = 0;
  DIR* dir = ::opendir("/proc/self/fd");
  while (dirent* entry = ::readdir(dir)) {
    char target[64] = {};
    const std::string link = std::string("/proc/self/fd/") + entry->d_name;
    if (::readlink(link.c_str(), target, sizeof target - 1) > 0 &&
        std::string_view(target).starts_with("socket:"))
      ++count;
  }
  ::closedir(dir);
  return count;
#endif
}

TEST(StartAddress, OnlyTheSitesSignInStartIsAccepted) {
  const std::string host(app::site_host());
  const std::string port = url::parse(app::site_origin())->port();
  const std::string other_port = port == "8443" ? "9443" : "8443";
  const std::string host_port = host + (port.empty() ? "" : ":" + port);
  const std::pair<std::string, bool> cases[] = {
      {kStart, true},
      {"https://" + host_port + "/api.php?lang=hi&action=google_sign_in_start&x=1", true},
      {"https://" + host_port + "/api.php?action=google%5Fsign%5Fin%5Fstart", true},
      {"https://" + host_port + "/api.php?action=google_sign_in_start#top", true},
      {"HTTPS://" + host_port + "/a/../api.php?action=google_sign_in_start", true},
      {"https://" + app::www_host() + (port.empty() ? "" : ":" + port) +
           "/api.php?action=google_sign_in_start",
       false},
      {"http://" + host_port + "/api.php?action=google_sign_in_start", false},
      {"https://" + host + ":" + other_port + "/api.php?action=google_sign_in_start", false},
      {"https://" + host_port + "/api.php/?action=google_sign_in_start", false},
      {"https://" + host_port + "/API.php?action=google_sign_in_start", false},
      {"https://" + host_port + "/api.php", false},
      {"https://" + host_port + "/api.php?x=google_sign_in_start", false},
      {"https://" + host_port + "/api.php?action=google_sign_in_desktop", false},
      {"https://" + host_port + "/api.php#action=google_sign_in_start", false},
      {"https://" + host_port + "/api.php?action=google_sign_in_start&ds=x", false},
      {"https://" + host_port + "/api.php?action=google_sign_in_start&dc=", false},
      {"https://" + host_port + "/api.php?desktop=1&action=google_sign_in_start", false},
      {"https://" + host_port + "/api.php?action=google_sign_in_start&d%73=x", false},
      {"https://evil.example/api.php?action=google_sign_in_start", false},
      {"https://" + host + ".evil.example/api.php?action=google_sign_in_start", false},
      {"not a url", false},
      {"", false},
  };
  for (const auto& [address, accepted] : cases) {
    SCOPED_TRACE(address);
    FakeHost host_app;
    const auto sockets_before = open_sockets();
    const auto result = sign_in_begin(host_app, address);
    if (accepted) {
      ASSERT_TRUE(result.has_value()) << result.error().message;
      EXPECT_TRUE(result->is_number_unsigned());
      EXPECT_EQ(host_app.state.sign_in.running(), 1u);
    } else {
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(result.error().message, "not the Google sign-in address");
      EXPECT_EQ(host_app.app.calls(), std::vector<std::string>{});  // no browser
      EXPECT_EQ(host_app.state.sign_in.running(), 0u);              // no thread
      EXPECT_EQ(open_sockets(), sockets_before);                    // no port left open
    }
  }
}

TEST(StartAddress, BrowserAddressKeepsThePairsDropsTheFragmentAndEndsWithOurs) {
  FakeHost host_app;
  const auto port = sign_in_begin(host_app, kStart + "&lang=hi&x=a%20b+c#frag");
  ASSERT_TRUE(port.has_value());
  const std::string opened = opened_address(host_app);
  const auto pairs = opened_pairs(host_app);
  const std::string expected_prefix =
      kStart + "&lang=hi&x=a%20b+c&desktop=" + std::to_string(port->get<int>()) +
      "&dc=" + pairs.at("dc") + "&ds=" + pairs.at("ds");
  EXPECT_EQ(opened, expected_prefix);
  EXPECT_EQ(pairs.at("dc").size(), 43u);
  EXPECT_EQ(pairs.at("ds").size(), 43u);
  EXPECT_NE(pairs.at("dc"), pairs.at("ds"));
}

TEST(StartAddress, ArgumentMustBeAString) {
  FakeHost host_app;
  for (const base::Json& args :
       {base::Json::object(), base::Json{{"startUrl", 1}}, base::Json{{"starturl", kStart}}}) {
    const auto result = app::google_sign_in_begin(host_app.app, host_app.state.sign_in, args);
    ASSERT_FALSE(result.has_value()) << args.dump();
    EXPECT_NE(result.error().message.find("startUrl"), std::string::npos);
  }
  EXPECT_EQ(host_app.state.sign_in.running(), 0u);
}

TEST(StartAddress, CompletionAddressCarriesCodeThenVerifier) {
  EXPECT_EQ(
      app::completion_address("abcdefghijklmnop", "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
      site("/api.php?action=google_sign_in_desktop&code=abcdefghijklmnop"
           "&verifier=dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"));
}

}  // namespace
}  // namespace quellora::testing
