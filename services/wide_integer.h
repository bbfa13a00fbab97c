#pragma once

// Whole-number arithmetic on 64-bit words and on 128-bit numbers held as a
// high and a low word: what the extended type and the exact number reading
// are built from. Every step is exact and uses whole numbers only, so that
// every compiler and every CPU gives the same bits:
//
//   MultiplyWhole(2^63, 6) -> high 3, low 0;
//   DivideWide(1, 0, 2^63 + 1, r) -> 1, r = 2^63 - 1;
//   WholeSquareRoot(2^62, 0, rh, rl) -> 2^63, rh = rl = 0.

#include <cstdint>

namespace zambrik {

/// The count of leading zero bits of a word that is not 0.
inline int LeadingZeros(std::uint64_t word) {
#if defined(__GNUC__) || defined(__clang__)
  return __builtin_clzll(word);
#else
  int zeros = 0;
  while ((word >> 63) == 0) {
    word <<= 1;
    ++zeros;
  }
  return zeros;
#endif
}

/// The 128-bit product a * b as its high and low words.
inline void MultiplyWhole(std::uint64_t a, std::uint64_t b, std::uint64_t& high,
                          std::uint64_t& low) {
  // From the numbers' 32-bit halves.
  const std::uint64_t a1 = a >> 32, a0 = a & 0xFFFFFFFFU;
  const std::uint64_t b1 = b >> 32, b0 = b & 0xFFFFFFFFU;
  const std::uint64_t p00 = a0 * b0;
  const std::uint64_t p01 = a0 * b1;
  const std::uint64_t p10 = a1 * b0;
  const std::uint64_t p11 = a1 * b1;
  const std::uint64_t middle =
      (p00 >> 32) + (p01 & 0xFFFFFFFFU) + (p10 & 0xFFFFFFFFU);
  low = (middle << 32) | (p00 & 0xFFFFFFFFU);
  high = p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32);
}

/// (high * 2^64 + low) / divisor for high < divisor and a divisor whose top
/// bit is set: the quotient, and the remainder in `remainder`.
inline std::uint64_t DivideWide(std::uint64_t high, std::uint64_t low,
                                std::uint64_t divisor,
                                std::uint64_t& remainder) {
  // Two steps of long division by 32-bit digits, each estimated from the
  // divisor's upper digit and corrected.
  constexpr std::uint64_t kDigit = 1ULL << 32;
  const std::uint64_t d1 = divisor >> 32, d0 = divisor & 0xFFFFFFFFU;
  const std::uint64_t n1 = low >> 32, n0 = low & 0xFFFFFFFFU;
  std::uint64_t q1 = high / d1;
  std::uint64_t rest = high - q1 * d1;
  while (q1 >= kDigit || q1 * d0 > ((rest << 32) | n1)) {
    --q1;
    rest += d1;
    if (rest >= kDigit) break;
  }
  const std::uint64_t middle = (high << 32) + n1 - q1 * divisor;
  std::uint64_t q0 = middle / d1;
  rest = middle - q0 * d1;
  while (q0 >= kDigit || q0 * d0 > ((rest << 32) | n0)) {
    --q0;
    rest += d1;
    if (rest >= kDigit) break;
  }
  remainder = (middle << 32) + n0 - q0 * divisor;
  return (q1 << 32) + q0;
}

/// The whole square root of high * 2^64 + low, which must be at least
/// 2^126, and the remainder (the number less the root's square) as its
/// high and low words.
std::uint64_t WholeSquareRoot(std::uint64_t high, std::uint64_t low,
                              std::uint64_t& remainder_high,
                              std::uint64_t& remainder_low);

}  // namespace zambrik
