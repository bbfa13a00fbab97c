/*
 * Joins CLOCK_MONOTONIC's seconds and nanoseconds into one count: 2 s and 5 ns give 2000000005.
 */
#include "platform/clock.h"

#include <time.h>

namespace zambrik {

MonotonicTime MonotonicNanoseconds() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<MonotonicTime>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

}  // namespace zambrik
