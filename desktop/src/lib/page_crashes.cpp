/*
 * Turns a crash of the main window's page into a navigation, or none, by counting the recent crash
 * times.
 */
#include "lib/page_crashes.hpp"

#include "lib/config.hpp"
#include "lib/main_window.hpp"
#include "platform/origins.hpp"

namespace quellora::app {

PageCrashes::Answer PageCrashes::on_crash(Clock::time_point now, bool notice_crashed) {
  while (!recent_.empty() && now - recent_.front() >= kWhile) recent_.pop_front();
  recent_.push_back(now);
  // Crashes at 0, 5, 10 and 15 s each start again; one at 20 s makes five held times and goes past
  // the limit.
  if (static_cast<int>(recent_.size()) <= kFreshStarts) return Answer::start_again;
  // A crash of the notice itself still starts again when enough older crashes have expired.
  return notice_crashed ? Answer::leave : Answer::show_notice;
}

void answer_page_crash(platform::Application& app, PageCrashes& crashes,
                       PageCrashes::Clock::time_point now) {
  const platform::WindowPtr window = find_main_window(app);
  if (!window) return;
  const auto shown = window->url();
  const bool notice_crashed = shown && *shown == platform::builtin_address(kStoppedPagePath);
  switch (crashes.on_crash(now, notice_crashed)) {
    case PageCrashes::Answer::start_again:
      (void)window->navigate(builtin_page_address());
      return;
    case PageCrashes::Answer::show_notice:
      (void)window->navigate(platform::builtin_address(kStoppedPagePath));
      return;
    case PageCrashes::Answer::leave:
      // Not even the notice can be shown; the tray's Open tries again.
      return;
  }
}

}  // namespace quellora::app
