// The Focus Shield and the notification gate of the update flow.

#include <gtest/gtest.h>

#include "support/fake_host.hpp"

namespace quellora::testing {
namespace {

using base::Json;

Json shield_to(FakeHost& host, bool on) { return *host.command("focus_shield", {{"on", on}}); }

std::size_t notifications(const FakeHost& host) {
  std::size_t count = 0;
  for (const auto& call : host.app.calls()) count += call.starts_with("notify ");
  return count;
}

TEST(FocusShield, LastValueWinsAndGatesNotifications) {
  FakeHost host;
  app::notify_unless_shielded(host.app, host.state.shield, "Up to date", "no sitting running");
  EXPECT_EQ(notifications(host), 1u);

  EXPECT_EQ(shield_to(host, true), true);
  EXPECT_EQ(shield_to(host, true), true);
  app::notify_unless_shielded(host.app, host.state.shield, "Up to date", "dropped while raised");
  EXPECT_EQ(notifications(host), 1u);

  EXPECT_EQ(shield_to(host, false), false);  // raising is not counted
  app::notify_unless_shielded(host.app, host.state.shield, "Installing", "shown again");
  EXPECT_EQ(notifications(host), 2u);
  EXPECT_EQ(host.app.calls().back(), "notify Installing | shown again");
}

TEST(FocusShield, UnusableShieldCountsAsLowered) {
  FakeHost host;
  ASSERT_EQ(shield_to(host, true), true);
  poison(host.state.shield);
  EXPECT_EQ(shield_to(host, false), false);  // still resolves with the value asked for
  app::notify_unless_shielded(host.app, host.state.shield, "t", "b");
  EXPECT_EQ(notifications(host), 1u);
}

TEST(FocusShield, FailingNotificationServiceIsIgnored) {
  FakeHost host;
  host.app.fake_notifications().fail("show");
  app::notify_unless_shielded(host.app, host.state.shield, "t", "b");  // returns normally
  EXPECT_EQ(host.app.calls().back(), "notify t | b (failed)");
}

}  // namespace
}  // namespace quellora::testing
