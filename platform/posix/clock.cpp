#include "platform/clock.h"

#include <time.h>

namespace zambrik {

MonotonicTime MonotonicNanoseconds() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<MonotonicTime>(now.tv_sec) * kNanosecondsPerSecond +
         now.tv_nsec;
}

}  // namespace zambrik
