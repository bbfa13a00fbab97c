#pragma once

// The numeric rules: rounding to whole numbers, the four operations, the
// 32-bit whole-number division, power and the mathematical functions, each
// computed in the 80-bit extended format (64-bit significand, round to
// nearest with ties to even; services/extended.h) and stopping with its error
// number. Underflow and inexact results are never errors: a value too small for
// its format becomes subnormal or zero.
//
//   RoundToInt32(2.5) -> 2, RoundToInt32(-2.5) -> -2, RoundToInt16(32767.5)
//   stops with 6; RoundDown(-0.5) -> -1; Add(1, 2^-53 + 2^-105) -> 1 (the
//   exact sum rounds to 1 + 2^-53 in extended precision, a tie that the
//   double then breaks to even); Divide(1, 0) stops with 11, Divide(0, 0)
//   with 6; Power(16, 7) -> 268435456 exactly; StoreSingle(2147483647) ->
//   2147483648.

#include <cstdint>

#include "services/extended.h"

namespace zambrik {

/// x rounded to the nearest whole number (a tie to the even one) as a signed
/// 16-bit integer; error 6 outside -32768..32767 after rounding, so 32767.5
/// fails while -32768.5 gives -32768.
std::int16_t RoundToInt16(Extended x);

/// x rounded to the nearest whole number (a tie to the even one) as a signed
/// 32-bit integer; error 6 outside -2147483648..2147483647 after rounding.
std::int32_t RoundToInt32(Extended x);

/// The greatest whole number not greater than x, exact: -2.5 -> -3.
Extended RoundDown(Extended x);

/// An extended value rounded to a double as it is stored (ties to even);
/// error 6 when the rounded magnitude is beyond the largest finite double, a
/// subnormal or zero below the smallest one.
double StoreDouble(Extended x);

/// An extended value rounded once to a single (24 significant bits, ties to
/// even): 16777217 -> 16777216; error 6 beyond the single range.
float StoreSingle(Extended x);

/// a - b, a + b, a * b and a / b, each on the exact operands in extended
/// precision and then stored as a double. Errors: 6 on overflow and for
/// 0 / 0, 11 for a non-zero x / 0 (either sign of zero).
double Subtract(double a, double b);
double Add(double a, double b);
double Multiply(double a, double b);
double Divide(double a, double b);

/// The quotient of a by b truncated toward zero: -7, 2 -> -3; error 11 when b
/// is 0. -2147483648 by -1 wraps to -2147483648.
std::int32_t Quotient32(std::int32_t a, std::int32_t b);

/// a - b * Quotient32(a, b), 0 or of the sign of a: -7, 3 -> -1; error 11
/// when b is 0.
std::int32_t Remainder32(std::int32_t a, std::int32_t b);

/// base raised to exponent, as 2^(exponent * log2(base)), so whole powers of
/// 2 and 16 are exact. Any base to the power 0 is 1. Errors: 5 for 0 to a
/// negative power and for a negative base with an exponent that is not a
/// whole number below 2^64 in magnitude, 6 when the result is beyond the
/// extended range. A result beyond the double range fails only when it is
/// stored (StoreDouble).
Extended Power(Extended base, Extended exponent);

/// The square root of x; -0 and +0 give themselves; error 5 when x < 0.
Extended SquareRoot(Extended x);

/// Sine and cosine of x in radians, exactly reduced; error 5 when
/// |x| > 2^31. Sine(-0) is -0.
Extended Sine(Extended x);
Extended Cosine(Extended x);

/// The arctangent of x, in radians from -pi/2 to pi/2; never fails.
Extended ArcTangent(Extended x);

}  // namespace zambrik
