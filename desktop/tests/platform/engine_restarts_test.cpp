// When a fatal failure of the engine starts the program again, and when it ends it.
#include "platform/engine_restarts.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace quellora::testing {
namespace {

using platform::EngineRestarts;
using namespace std::chrono_literals;

TEST(EngineRestarts, OnceEveryThirtySecondsAtMost) {
  // A first failure restarts, and the mark tells the new process when.
  EngineRestarts fresh(std::nullopt);
  ASSERT_TRUE(fresh.may_restart(EngineRestarts::Time(100'000'000)));
  EXPECT_EQ(fresh.mark(), "100000000");

  struct Case {
    std::chrono::microseconds after;
    bool restarts;
  };
  for (const Case c :
       {Case{1s, false}, Case{29'999'999us, false}, Case{30s, true}, Case{5min, true}}) {
    EngineRestarts restarted(fresh.mark());
    EXPECT_EQ(restarted.may_restart(EngineRestarts::Time(100'000'000) + c.after), c.restarts)
        << c.after.count();
  }
}

TEST(EngineRestarts, AMarkThatIsNotOursCountsAsNoRestart) {
  for (std::string_view mark : {"", "soon", "12abc", "-5", "99999999999999999999999"}) {
    EngineRestarts restarts(mark);
    EXPECT_TRUE(restarts.may_restart(EngineRestarts::Time(1'000'000))) << mark;
  }
  // A mark from later on the clock than now (another boot) does not hold the restart back.
  EngineRestarts later(std::string_view("900000000"));
  EXPECT_TRUE(later.may_restart(EngineRestarts::Time(1'000'000)));
}

}  // namespace
}  // namespace quellora::testing
