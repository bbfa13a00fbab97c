#include "services/timer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace zambrik {
namespace {

TEST(TimerTest, TicksForSeconds) {
  const struct {
    std::int32_t seconds;
    std::int64_t ticks;
  } cases[] = {
      {1, 18},
      {2, 36},
      // A fifth of the seconds is added, rounded: remainders 3 and 4 up.
      {3, 55},
      {4, 73},
      {5, 91},
      {8, 146},
      {10, 182},
      {131071, 2385492},
      // No limit.
      {0, 0},
      {-1, 0},
      {std::numeric_limits<std::int32_t>::min(), 0},
      {131072, 0},
      {std::numeric_limits<std::int32_t>::max(), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(TicksForSeconds(c.seconds), c.ticks);
  }
}

// 65536 / 1193182 s a tick, to the microsecond below.
TEST(TimerTest, TickDuration) {
  const struct {
    std::int64_t ticks;
    MonotonicTime nanoseconds;
  } cases[] = {
      {0, 0},
      {1, 54925000},  // 54925.4... microseconds
      {18, 988657000},
      {91, 4998211000},  // the result's five seconds
      {182, 9996423000},
      // The longest timed wait: no overflow on the way.
      {2385492, 131024105050000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ticks);
    EXPECT_EQ(TickDuration(c.ticks), c.nanoseconds);
  }
}

}  // namespace
}  // namespace zambrik
