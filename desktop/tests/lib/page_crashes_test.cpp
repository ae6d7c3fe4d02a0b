// The main window's answer to its page process ending: fresh starts on the built-in page, then
// the notice once crashes come too often, counting only the recent ones.

#include <gtest/gtest.h>

#include "lib/page_crashes.hpp"
#include "support/fake_host.hpp"

namespace quellora::testing {
namespace {

using namespace std::chrono_literals;
using Answer = app::PageCrashes::Answer;

const std::string kBuiltin = "quellora://localhost/index.html";
const std::string kNotice = "quellora://localhost/stopped.html";

// What the window was sent to.
std::vector<std::string> navigations(const FakeHost& host) {
  std::vector<std::string> sent;
  for (const std::string& call : host.calls())
    if (call.starts_with("main.navigate ")) sent.push_back(call);
  return sent;
}

// Crashes at the given seconds, each answered in turn; the window shows what the previous
// answer loaded (the site, when it started again).
struct Row {
  const char* name;
  std::vector<double> seconds;
  std::vector<std::string> loads;  // one per crash: the address loaded, or "" for none
};

TEST(PageCrashes, FreshStartsThenTheNoticeCountingOnlyTheLastThirtySeconds) {
  const Row rows[] = {
      {"one crash", {0}, {kBuiltin}},
      {"the fifth within 30 s shows the notice",
       {0, 1, 2, 3, 4},
       {kBuiltin, kBuiltin, kBuiltin, kBuiltin, kNotice}},
      {"one every 29 s for ever is never too often: only two are ever recent",
       {0, 29, 58, 87, 116, 145, 174},
       {kBuiltin, kBuiltin, kBuiltin, kBuiltin, kBuiltin, kBuiltin, kBuiltin}},
      {"crashes that have aged out no longer count",
       {0, 1, 2, 3, 31, 32, 33, 34, 34.5},
       {kBuiltin, kBuiltin, kBuiltin, kBuiltin, kBuiltin, kBuiltin, kBuiltin, kBuiltin, kNotice}},
      {"after the notice, the tray's Open and a crash at once: the notice again",
       {0, 1, 2, 3, 4, 10},
       {kBuiltin, kBuiltin, kBuiltin, kBuiltin, kNotice, kNotice}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FakeHost host;
    app::PageCrashes crashes;
    const auto start = app::PageCrashes::Clock::time_point{} + 1000s;
    for (std::size_t i = 0; i < row.seconds.size(); ++i) {
      host.window()->set_url(site("/portal"));
      host.app.clear_calls();
      const auto at = start + std::chrono::duration_cast<app::PageCrashes::Clock::duration>(
                                  std::chrono::duration<double>(row.seconds[i]));
      app::answer_page_crash(host.app, crashes, at);
      const auto expected = row.loads[i].empty() ? std::vector<std::string>{}
                                                 : std::vector{"main.navigate " + row.loads[i]};
      EXPECT_EQ(navigations(host), expected) << "crash " << i;
    }
  }
}

// An engine that cannot even show the notice would otherwise load it again at every crash.
TEST(PageCrashes, ANoticeThatCrashesItselfIsLeftAlone) {
  FakeHost host;
  app::PageCrashes crashes;
  const auto at = app::PageCrashes::Clock::time_point{} + 1000s;
  for (int i = 0; i < 5; ++i) app::answer_page_crash(host.app, crashes, at + i * 1s);
  host.window()->set_url(kNotice);
  host.app.clear_calls();
  app::answer_page_crash(host.app, crashes, at + 6s);
  EXPECT_EQ(navigations(host), std::vector<std::string>{});
  EXPECT_EQ(crashes.on_crash(at + 7s, true), Answer::leave);
}

TEST(PageCrashes, TheWindowsCrashRuleIsThePolicy) {
  FakeHost host;
  ASSERT_TRUE(host.window()->spec().on_page_crashed);
  host.window()->spec().on_page_crashed();
  EXPECT_EQ(navigations(host), std::vector<std::string>{"main.navigate " + kBuiltin});

  FakeHost windowless({.setup = false});
  app::PageCrashes crashes;
  app::answer_page_crash(windowless.app, crashes, app::PageCrashes::Clock::now());
  EXPECT_EQ(windowless.calls(), std::vector<std::string>{});
}

}  // namespace
}  // namespace quellora::testing
