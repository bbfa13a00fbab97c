#include "platform/clock.h"

#include <windows.h>

namespace zambrik {
namespace {

constexpr MonotonicTime kNanosecondsPerSecond = 1000000000;

}  // namespace

MonotonicTime MonotonicNanoseconds() {
  LARGE_INTEGER frequency{};
  LARGE_INTEGER counter{};
  ::QueryPerformanceFrequency(&frequency);
  ::QueryPerformanceCounter(&counter);
  // In two parts, so that the product cannot overflow.
  const LONGLONG seconds = counter.QuadPart / frequency.QuadPart;
  const LONGLONG rest = counter.QuadPart % frequency.QuadPart;
  return seconds * kNanosecondsPerSecond +
         rest * kNanosecondsPerSecond / frequency.QuadPart;
}

}  // namespace zambrik
