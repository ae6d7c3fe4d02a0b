// The update flow over the scripted updater: every outcome, the Focus Shield, two clicks.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <ranges>
#include <thread>

#include "build_config.hpp"
#include "support/fake_host.hpp"
#include "tray/update_flow.hpp"

namespace quellora::testing {
namespace {

using base::Error;
using platform::FoundUpdate;
using platform::fake::Restarted;
using platform::fake::UpdaterScript;

const std::string kA =
    "notify Quellora | Couldn't check for updates (offline?). Your sadhna "
    "works offline all the same.";
const std::string kB =
    "notify Quellora is up to date | You have the latest version (1.1.0). "
    "Velmoa \U0001F64F";
const std::string kC =
    "notify Updating Quellora | Version 1.2.0 is downloading; Quellora "
    "restarts when it is ready. Velmoa \U0001F64F";
const std::string kD =
    "notify Quellora | The update couldn't be installed just now. Please try "
    "again later, or download it from " +
    std::string(app::build::kSiteHost) + "/apps.";

// Script builders (designated initialisers would have to name every member).
UpdaterScript setup_fails() {
  UpdaterScript s;
  s.setup_failure = Error{"bad key"};
  return s;
}
UpdaterScript answers(base::Result<std::optional<FoundUpdate>> answer,
                      base::Result<void> installed = {}) {
  UpdaterScript s;
  s.check_answer = std::move(answer);
  s.install_result = std::move(installed);
  return s;
}
UpdaterScript while_checking(UpdaterScript s, std::function<void()> hook) {
  s.during_check = std::move(hook);
  return s;
}
UpdaterScript stalling(UpdaterScript s) {
  s.stalls = true;
  return s;
}

const FoundUpdate kFound{"1.2.0", "notes", "2026-12-01T00:00:00Z", "https://s/p", "sig"};

struct UpdateHost : FakeHost {
  UpdateHost() { set_version("1.1.0"); }
  void set_version(std::string version) {
    const_cast<platform::AppConfig&>(app.config()).identity.version = std::move(version);
  }
  // Runs the flow as the worker would, then the UI thread's queue; true if it restarted.
  bool check() {
    tray::UpdateChecks checks;
    tray::run_update_check(app, state, checks, {});
    try {
      app.run_posted();
    } catch (const Restarted&) {
      return true;
    }
    return false;
  }
  void raise_shield(bool on) { app::set_shield(state.shield, on); }
};

TEST(UpdateNotices, ExactTexts) {
  EXPECT_EQ(tray::up_to_date_notice("Quellora", "1.1.0-rc.1+b7").body,
            "You have the latest version (1.1.0-rc.1+b7). Velmoa 🙏");
  const std::string host(app::site_host());
  EXPECT_EQ(tray::cannot_install_notice("Quellora", host).body,
            "The update couldn't be installed just now. Please try again later, or download it "
            "from " +
                host + "/apps.");
}

TEST(UpdateFlow, EveryOutcomeEndsInItsNotices) {
  struct Row {
    const char* name;
    UpdaterScript script;
    std::vector<std::string> calls;
    bool restarts;
  };
  const std::vector<Row> rows = {
      {"updater not set up", setup_fails(), {"updater.setup (failed)", kA}, false},
      {"site unreachable",
       answers(std::unexpected(Error{"offline"})),
       {"updater.setup", "updater.check", kA},
       false},
      {"no newer version", answers(std::nullopt), {"updater.setup", "updater.check", kB}, false},
      {"installed",
       answers(kFound),
       {"updater.setup", "updater.check", kC, "updater.install 1.2.0", "app.restart"},
       true},
      {"install failed",
       answers(kFound, std::unexpected(Error{"bad signature"})),
       {"updater.setup", "updater.check", kC, "updater.install 1.2.0", kD},
       false},
  };
  for (const auto& row : rows) {
    UpdateHost host;
    host.app.script_updater(row.script);
    EXPECT_EQ(host.check(), row.restarts) << row.name;
    EXPECT_EQ(host.app.calls(), row.calls) << row.name;
  }
}

TEST(UpdateFlow, VersionInTheUpToDateNoticeIsTheProgramsOwn) {
  UpdateHost host;
  host.set_version("2.0.0-beta.3");
  host.app.script_updater(answers(std::nullopt));
  host.check();
  EXPECT_EQ(host.app.calls().back(),
            "notify Quellora is up to date | You have the latest version (2.0.0-beta.3). "
            "Velmoa \U0001F64F");
}

TEST(UpdateFlow, ShieldRaisedDuringACheckDropsTheNoticeForGood) {
  UpdateHost host;
  host.app.script_updater(while_checking(answers(std::nullopt), [&] { host.raise_shield(true); }));
  host.check();
  host.raise_shield(false);
  host.app.run_posted();
  EXPECT_EQ(host.app.calls(), (std::vector<std::string>{"updater.setup", "updater.check"}));
}

TEST(UpdateFlow, ShieldRaisedWhileAnUpdateIsFoundStillInstallsAndRestarts) {
  UpdateHost host;
  host.app.script_updater(while_checking(answers(kFound), [&] { host.raise_shield(true); }));
  EXPECT_TRUE(host.check());
  EXPECT_EQ(host.app.calls(), (std::vector<std::string>{"updater.setup", "updater.check",
                                                        "updater.install 1.2.0", "app.restart"}));

  // And a failed install under the shield says nothing either.
  UpdateHost failing;
  failing.raise_shield(true);
  failing.app.script_updater(answers(kFound, std::unexpected(Error{"stalled"})));
  EXPECT_FALSE(failing.check());
  EXPECT_EQ(failing.app.calls(),
            (std::vector<std::string>{"updater.setup", "updater.check", "updater.install 1.2.0"}));
}

TEST(UpdateFlow, AFailedNoticeDoesNotStopTheDownload) {
  UpdateHost host;
  host.app.fake_notifications().fail("show");
  host.app.script_updater(answers(kFound));
  EXPECT_TRUE(host.check());
  EXPECT_EQ(host.app.calls().at(3), "updater.install 1.2.0");
}

TEST(UpdateFlow, TwoQuickClicksAreTwoIndependentChecksOffTheUiThread) {
  UpdateHost host;
  std::mutex mutex;
  std::condition_variable changed;
  int inside = 0;
  bool both_inside = false;
  std::vector<std::thread::id> threads;
  host.app.script_updater(while_checking(answers(std::nullopt), [&] {
    std::unique_lock lock(mutex);
    threads.push_back(std::this_thread::get_id());
    ++inside;
    changed.notify_all();
    // Each check waits until the other is running too: they must not be serialised.
    both_inside = changed.wait_for(lock, std::chrono::seconds(10), [&] { return inside == 2; });
  }));

  host.app.click_menu("updates");
  host.app.click_menu("updates");  // returns at once although the first check is still inside

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  auto notices = [&] { return std::ranges::count(host.app.calls(), kB); };
  while (notices() < 2 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));

  EXPECT_EQ(notices(), 2);
  host.state.update_checks.stop_all();
  std::lock_guard lock(mutex);
  EXPECT_TRUE(both_inside);
  ASSERT_EQ(threads.size(), 2u);
  EXPECT_NE(threads[0], threads[1]);
  for (const auto& id : threads) EXPECT_NE(id, std::this_thread::get_id());
  EXPECT_EQ(std::ranges::count(host.app.calls(), "updater.setup"), 2);
}

// Waits until `call` is in the host's log.
bool wait_for_call(platform::fake::FakeApplication& app, const std::string& call) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    if (std::ranges::count(app.calls(), call) > 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

TEST(UpdateFlow, QuitDuringAStalledCheckStopsItAndNothingFollows) {
  // The host goes right after the stop, as at the end of the program: a check still using it
  // would be a use after free (the sanitizer build reports it).
  auto host = std::make_unique<UpdateHost>();
  host->app.script_updater(stalling(answers(kFound)));
  host->app.click_menu("updates");
  host->app.click_menu("updates");
  ASSERT_TRUE(wait_for_call(host->app, "updater.check"));

  host->state.update_checks.stop_all();  // returns once both checks have ended
  host->app.run_posted();
  const auto calls = host->app.calls();
  EXPECT_EQ(std::ranges::count(calls, "updater.check stopped"), 2);
  // The stopped checks fail, yet say nothing ("couldn't check") and install nothing.
  for (const auto& call : calls)
    EXPECT_TRUE(call.starts_with("updater.setup") || call.starts_with("updater.check")) << call;

  // A click after quit starts nothing.
  host->app.clear_calls();
  host->app.click_menu("updates");
  EXPECT_TRUE(host->app.calls().empty());
  host.reset();
}

// Clicks once with an install that runs until its check is stopped, and waits until it runs.
bool start_outlasting_install(UpdateHost& host) {
  UpdaterScript script = answers(kFound);
  script.install_outlasts_stop = true;
  host.app.script_updater(script);
  host.app.click_menu("updates");
  return wait_for_call(host.app, "updater.install 1.2.0");
}

TEST(UpdateFlow, AnInstallFinishingAfterQuitRestartsNothing) {
  UpdateHost host;
  ASSERT_TRUE(start_outlasting_install(host));

  host.state.update_checks.stop_all();
  host.app.run_posted();
  EXPECT_EQ(host.app.calls(),
            (std::vector<std::string>{"updater.setup", "updater.check", kC, "updater.install 1.2.0",
                                      "updater.install stopped"}));
}

TEST(UpdateFlow, ARestartStopsTheOtherChecksBeforeTheNewProgramStarts) {
  // Two clicks: the first check's download still runs when the second installs and restarts.
  // The running one is stopped and joined first, so its temporary file goes as it ends.
  UpdateHost host;
  ASSERT_TRUE(start_outlasting_install(host));
  host.app.script_updater(answers(kFound));
  host.app.click_menu("updates");

  bool restarted = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!restarted && std::chrono::steady_clock::now() < deadline) {
    try {
      host.app.run_posted();
    } catch (const Restarted&) {
      restarted = true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(restarted);
  const auto calls = host.app.calls();
  const auto stopped = std::ranges::find(calls, "updater.install stopped");
  ASSERT_NE(stopped, calls.end());
  EXPECT_LT(stopped, std::ranges::find(calls, "app.restart"));
  EXPECT_EQ(std::ranges::count(calls, kD), 0) << "the stopped check says nothing";
}

}  // namespace
}  // namespace quellora::testing
