#pragma once
// What the main window does when the engine's page process ends (a crash, a kill, memory
// running out): the window would keep its last picture and answer nothing. It starts again on
// the built-in page, which finds the site or shows the chamber. A page that brings the engine
// down at every load gets a few fresh starts, then a short notice of its own instead of an
// endless loop; the tray's "Open Sanctuary Window" or the notice's link tries again.

#include <chrono>
#include <deque>
#include <string>

#include "platform/application.hpp"

namespace quellora::app {

// The notice's path on the built-in origin.
inline constexpr std::string_view kStoppedPagePath = "stopped.html";

class PageCrashes {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr int kFreshStarts = 4;  // the fifth crash in a short while shows the notice
  static constexpr std::chrono::seconds kWhile{30};

  enum class Answer { start_again, show_notice, leave };

  // Counts the crash at `now` with those of the last 30 seconds before it. `notice_crashed`:
  // the page that ended was the notice itself, which then cannot be shown either.
  Answer on_crash(Clock::time_point now, bool notice_crashed);

 private:
  std::deque<Clock::time_point> recent_;
};

// Answers a crash of the main window's page at `now`: loads the built-in page or the notice,
// or leaves the window as it is. Does nothing without a main window.
void answer_page_crash(platform::Application& app, PageCrashes& crashes,
                       PageCrashes::Clock::time_point now);

}  // namespace quellora::app
