#pragma once

// The monotonic clock: a point on it, and the real host's clock, which each
// host's room implements (the simulated machine keeps a clock of its own).

#include <cstdint>
#include <limits>

namespace zambrik {

/// A point on the host's monotonic clock, in nanoseconds from an origin of
/// the host's choosing.
using MonotonicTime = std::int64_t;

/// The deadline of a wait that has no time limit.
constexpr MonotonicTime kNoDeadline = std::numeric_limits<MonotonicTime>::max();

/// The real host's monotonic clock, in nanoseconds.
MonotonicTime MonotonicNanoseconds();

}  // namespace zambrik
