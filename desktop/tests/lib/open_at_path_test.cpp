#include <gtest/gtest.h>

#include "lib/open_at_path.hpp"
#include "support/fake_host.hpp"

namespace quellora::testing {
namespace {

const std::string kBuiltin = "quellora://localhost/index.html";

TEST(GoEncoding, KeepsOnlyLettersDigitsAndFiveMarks) {
  const std::pair<std::string, std::string> cases[] = {
      {"/portal", "/portal"},
      {"/sadhna-chamber?start=60", "/sadhna-chamber%3Fstart%3D60"},
      {"/a b", "/a%20b"},
      {"/\xC3\xA4", "/%C3%A4"},
      {"/A-z_0.9~", "/A-z_0.9~"},
      {"/x#y&z=%2F+", "/x%23y%26z%3D%252F%2B"},
      {std::string("/\0\x7f\xff", 4), "/%00%7F%FF"},
      {"", ""},
  };
  for (const auto& [path, encoded] : cases) {
    EXPECT_EQ(app::go_encode(path), encoded) << path;
    EXPECT_EQ(app::builtin_page_with_go(path), kBuiltin + "?go=" + encoded);
  }
}

struct Branch {
  std::string shown;  // the window's address before
  std::string path;
  std::string target;  // where it is sent
};

TEST(OpenAtPath, GoesStraightToTheSiteOnlyFromTheSiteHost) {
  const std::string host(app::site_host());
  const Branch cases[] = {
      {site("/sangha"), "/portal", site("/portal")},
      {site("/sangha"), "/sadhna-chamber?start=60", site("/sadhna-chamber?start=60")},
      {site("/sangha"), "/a b", site("/a%20b")},
      {"http://" + host + ":8080/x", "/portal", site("/portal")},
      {www("/sangha"), "/portal", kBuiltin + "?go=/portal"},
      {kBuiltin, "/sadhna-chamber?start=60", kBuiltin + "?go=/sadhna-chamber%3Fstart%3D60"},
      {kBuiltin + "?go=/portal", "/portal", kBuiltin + "?go=/portal"},
      {"https://elsewhere.example/", "/portal", kBuiltin + "?go=/portal"},
      {"about:blank", "/\xC3\xA4", kBuiltin + "?go=/%C3%A4"},
      {"", "/portal", kBuiltin + "?go=/portal"},
  };
  for (const Branch& c : cases) {
    SCOPED_TRACE(c.shown + " -> " + c.path);
    FakeHost host_app;
    host_app.window()->set_url(c.shown);
    app::open_at_path(host_app.app, c.path);
    EXPECT_EQ(host_app.calls(),
              (std::vector<std::string>{"main.show", "main.unminimize", "main.set_focus",
                                        "main.url", "main.navigate " + c.target}));
    EXPECT_EQ(host_app.window()->current_url(), c.target);
  }
}

TEST(OpenAtPath, BringsAHiddenMinimisedWindowForwardBeforeNavigating) {
  FakeHost host_app;
  auto window = host_app.window();
  window->set_visible(false);
  window->set_focused(false);
  window->set_minimized(true);
  app::open_at_path(host_app.app, "/portal");
  EXPECT_TRUE(window->visible());
  EXPECT_FALSE(window->minimized());
  EXPECT_TRUE(window->focused());
  EXPECT_EQ(host_app.calls().back(), "main.navigate " + kBuiltin + "?go=/portal");
}

TEST(OpenAtPath, EveryFailingStepIsIgnoredAndTheRestStillRuns) {
  for (const char* failing : {"show", "unminimize", "set_focus", "url", "navigate"}) {
    SCOPED_TRACE(failing);
    FakeHost host_app;
    host_app.window()->set_url(site("/sangha"));
    host_app.window()->fail(failing);
    app::open_at_path(host_app.app, "/portal");

    // An unreadable address counts as not on the site.
    const std::string target =
        std::string(failing) == "url" ? kBuiltin + "?go=/portal" : site("/portal");
    std::vector<std::string> expected{"main.show", "main.unminimize", "main.set_focus", "main.url",
                                      "main.navigate " + target};
    for (auto& call : expected)
      if (call == std::string("main.") + failing ||
          call.starts_with("main." + std::string(failing) + " "))
        call += " (failed)";
    EXPECT_EQ(host_app.calls(), expected);
  }
}

TEST(OpenAtPath, DoesNothingWithoutAMainWindow) {
  FakeHost host_app({.setup = false});
  app::open_at_path(host_app.app, "/portal");
  EXPECT_TRUE(host_app.calls().empty());
}

}  // namespace
}  // namespace quellora::testing
