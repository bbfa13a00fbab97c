#include "services/timer.h"

#include "platform/clock.h"

namespace zambrik {
namespace {

/// The timer's input clock and its divisor.
constexpr std::int64_t kTimerHertz = 1193182;
constexpr std::int64_t kTicksDivisor = 65536;

/// The longest wait that has a limit, in seconds.
constexpr std::int32_t kLongestTimedWait = 131071;

constexpr std::int64_t kMicrosecondsPerSecond = 1000000;

}  // namespace

std::int64_t TicksForSeconds(std::int32_t seconds) {
  if (seconds < 1 || seconds > kLongestTimedWait) return 0;
  const std::int64_t n = seconds;
  return 18 * n + n / 5 + (n % 5 >= 3 ? 1 : 0);
}

MonotonicTime TickDuration(std::int64_t ticks) {
  // In microseconds first: the longest wait's ticks in nanoseconds times
  // 65536 would not fit in 64 bits.
  return ticks * kTicksDivisor * kMicrosecondsPerSecond / kTimerHertz *
         kNanosecondsPerMicrosecond;
}

}  // namespace zambrik
