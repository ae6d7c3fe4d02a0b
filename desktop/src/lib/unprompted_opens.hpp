#pragma once
// How often a page may send the user to another program without having been asked to. A click
// on a link opens the default browser every time; a navigation that no user gesture started (a
// script changing location, a timer, a frame of another site) may open it at most once in ten
// seconds, so that no page can launch the browser over and over. A site flow that hands the
// user on by script or redirect does so once, and that one open always goes through.

#include <chrono>
#include <optional>

namespace quellora::app {

class UnpromptedOpens {
 public:
  static constexpr std::chrono::seconds kSpacing{10};

  // True when an open without a gesture may happen now; it then counts as done.
  bool admit(std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());

 private:
  std::optional<std::chrono::steady_clock::time_point> last_;
};

}  // namespace quellora::app
