#include "platform/clock.h"

#include <emscripten.h>

namespace zambrik {

MonotonicTime MonotonicNanoseconds() {
  // performance.now(): milliseconds with a fraction, from the page's start.
  return static_cast<MonotonicTime>(emscripten_get_now() *
                                    kNanosecondsPerMillisecond);
}

}  // namespace zambrik
