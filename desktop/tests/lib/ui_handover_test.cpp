// The handover that the sign-in's success answer waits for: a worker hands a task to the fake's
// UI thread (this test's thread, which runs what is posted when it calls run_posted).

#include "lib/ui_handover.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stop_token>
#include <thread>

#include "support/fake_host.hpp"

namespace quellora::testing {
namespace {

using namespace std::chrono_literals;

struct Handover {
  FakeHost host{{.setup = false}};
  std::stop_source stop;
  std::atomic<bool> ran = false;
  std::atomic<bool> ran_on_ui_thread = false;

  // Hands `then` (after marking the task as run) over from a worker thread of its own.
  std::future<bool> from_worker(std::function<void()> then = [] {}) {
    return std::async(std::launch::async, [this, then] {
      return app::run_on_ui_thread(
          host.app,
          [this, then] {
            ran_on_ui_thread = host.app.on_ui_thread();
            then();
            ran = true;
          },
          stop.get_token());
    });
  }
  template <typename Future>
  void run_ui_until(const Future& handed) {
    while (handed.wait_for(5ms) != std::future_status::ready) host.app.run_posted();
  }
};

TEST(UiHandover, TrueOnlyOnceTheTaskHasRunOnTheUiThread) {
  Handover h;
  auto handed = h.from_worker();
  EXPECT_EQ(handed.wait_for(200ms), std::future_status::timeout);
  h.run_ui_until(handed);
  EXPECT_TRUE(handed.get());
  EXPECT_TRUE(h.ran_on_ui_thread);
}

TEST(UiHandover, StopBeforeTheUiThreadStartsTheTaskCancelsIt) {
  Handover h;
  auto handed = h.from_worker();
  std::this_thread::sleep_for(100ms);
  h.stop.request_stop();
  EXPECT_FALSE(handed.get());
  h.host.app.run_posted();  // the UI thread reaches the task late: it does nothing
  EXPECT_FALSE(h.ran);
}

// A stop that comes while the UI thread is running the task cannot undo it: the worker waits for
// the task to end and reports it as run.
TEST(UiHandover, StopWhileTheTaskRunsWaitsForItsEnd) {
  Handover h;
  std::promise<void> started;
  std::promise<void> release;
  std::atomic<bool> waited_for_the_task = false;
  // Shared: the stopper and this thread both look at it.
  const std::shared_future<bool> handed = h.from_worker([&] {
                                             started.set_value();
                                             release.get_future().wait();
                                           }).share();
  std::jthread stopper([&] {
    started.get_future().wait();
    h.stop.request_stop();
    waited_for_the_task = handed.wait_for(200ms) == std::future_status::timeout;
    release.set_value();
  });
  h.run_ui_until(handed);
  EXPECT_TRUE(handed.get());
  EXPECT_TRUE(h.ran);
  stopper.join();
  EXPECT_TRUE(waited_for_the_task);
}

}  // namespace
}  // namespace quellora::testing
