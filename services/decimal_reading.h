#pragma once

// The double nearest to a decimal number, worked out exactly in whole
// numbers: the same bits on every CPU and in every C++ library, whatever
// precision the CPU's floating-point unit rounds to.
//
//   DoubleOfDecimal(533383945644379, 7) -> 5333839456443789475840 (the
//     double nearest 5.33383945644379e21, where rounding twice would give
//     the next one up);
//   DoubleOfDecimal(9007199254740993, 0) -> 2^53 (a tie, to the even one);
//   DoubleOfDecimal(24703282292062328, -340) -> 2^-1074 (just above half of
//     it); DoubleOfDecimal(24703282292062327, -340) -> +0.

#include <cstdint>

namespace zambrik {

/// The double nearest to mantissa * 10^power, ties to even: 0 when the
/// value is at most half the smallest subnormal, an infinity when it lies
/// beyond the largest double by half a unit or more. +0 for a mantissa of 0.
double DoubleOfDecimal(std::uint64_t mantissa, int power);

}  // namespace zambrik
