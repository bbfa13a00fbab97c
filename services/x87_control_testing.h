#pragma once

// The x87 unit's control word, for tests that leave it as a system's
// start-up might (53-bit precision, another rounding) and show that no
// result depends on it. Only x86 has one; elsewhere kHasX87ControlWord is
// false and the two calls do nothing.

#include <cstdint>

namespace zambrik {

#if defined(__x86_64__) || defined(__i386__)
constexpr bool kHasX87ControlWord = true;

inline std::uint16_t X87ControlWord() {
  std::uint16_t control = 0;
  asm volatile("fnstcw %0" : "=m"(control) : : "memory");
  return control;
}

inline void SetX87ControlWord(std::uint16_t control) {
  asm volatile("fldcw %0" : : "m"(control) : "memory");
}
#else
constexpr bool kHasX87ControlWord = false;

inline std::uint16_t X87ControlWord() { return 0; }
inline void SetX87ControlWord(std::uint16_t) {}
#endif

/// The word every system starts its programs with but Windows: 64-bit
/// precision, round to nearest, every exception masked.
constexpr std::uint16_t kX87DefaultControlWord = 0x037F;

}  // namespace zambrik
