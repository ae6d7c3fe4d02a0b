#pragma once
// The engine ends the whole program on some failures of its own (a helper process that dies
// before the engine knows it, a browser process that exits). The window and the tray would
// vanish, a sitting with them. Instead the program starts again, so the window comes back and
// the chamber resumes its sitting. A second such failure within 30 s of that restart ends the
// process as the engine meant: a machine where the engine cannot start must not restart for
// ever. (The page process's own crashes are the core's, `lib/page_crashes.*`: those the window
// survives.)
//
// The restarted program learns when the restart was through its environment, under
// `kEngineRestartMark`, as a count of microseconds on the system's monotonic clock (one clock
// for the whole system, so the two processes can compare).

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quellora::platform {

inline constexpr std::string_view kEngineRestartMark = "QUELLORA_ENGINE_RESTARTED_AT";

class EngineRestarts {
 public:
  using Time = std::chrono::microseconds;  // on the monotonic clock
  static constexpr std::chrono::seconds kCalmPeriod{30};

  // `mark`: the environment's value under kEngineRestartMark, when there is one.
  explicit EngineRestarts(std::optional<std::string_view> mark);

  // Whether a fatal failure of the engine at `now` restarts the program; when it does, the
  // restart counts from `now`.
  bool may_restart(Time now);
  // The value to hand the restarted program under kEngineRestartMark.
  std::string mark() const;

 private:
  std::optional<Time> last_;
};

}  // namespace quellora::platform
