#pragma once

// The PC timer that WaitSeconds counts in: 1193182 Hz divided by 65536, about
// 18.2 ticks a second; and the length of its ticks on the host's clock.

#include <cstdint>

#include "platform/host.h"

namespace zambrik {

/// The timer ticks that WaitSeconds waits for `seconds`: 18 a second and a
/// fifth of the seconds, rounded (a remainder of 3 or 4 counts up):
/// 1 -> 18, 3 -> 55, 5 -> 91, 10 -> 182, 131071 -> 2385492. 0, for no
/// limit, for 0, negative counts and 131072 and up.
std::int64_t TicksForSeconds(std::int32_t seconds);

/// How long `ticks` timer ticks last, in nanoseconds, to the microsecond
/// below: 1 -> 54,925,000; 91 -> 4,998,211,000.
MonotonicTime TickDuration(std::int64_t ticks);

}  // namespace zambrik
