#pragma once

// The text forms of numbers: what every number shown, logged or read from a
// command looks like.

#include <cstdint>
#include <string_view>

#include "services/text.h"

namespace zambrik {

/// The text of a double: a blank or "-", then |x| rounded to 16 significant
/// digits (a tie rounds toward zero) in the plain or the "D" exponent form.
/// x must be finite. The text has 2 to 23 characters.
///
///   Sign: 7 -> ' 7', -7 -> '-7', -0.0 -> ' 0'.
///   No "0" in front of the point, no trailing zero: 0.5 -> ' .5',
///     12.5 -> ' 12.5', 100 -> ' 100'.
///   Rounding to 16 digits: 1/3 -> ' .3333333333333333', 0.1 + 0.2 -> ' .3',
///     the double nearest 99.99 -> ' 99.98999999999999'.
///   An exact tie rounds down: 2^-24 = 5.9604644775390625e-8 ->
///     ' 5.960464477539062D-08', 1000000000000001.5 -> ' 1000000000000001'.
///   A carry gives the next power: the double nearest 1e-28
///     (9.99999999999999997...e-29) -> ' 1D-28'.
///   Plain up to 16 places in front of the point: 1e15 ->
///     ' 1000000000000000', 1e16 -> ' 1D+16', 1.5e16 -> ' 1.5D+16'.
///   Plain down to a last digit 16 places after the point: 1e-16 ->
///     ' .0000000000000001', 1e-17 -> ' 1D-17', 0.01 / 3 ->
///     ' 3.333333333333334D-03'.
///   Exponent digits: two, three from 100 on: 1e100 -> ' 1D+100',
///     the largest double -> ' 1.797693134862316D+308'.
Text NumberText(double x);

/// The text of a 16-bit integer: a blank or "-", then its decimal digits.
///
///   0 -> ' 0', 32767 -> ' 32767', -1 -> '-1', -32768 -> '-32768'.
Text IntegerText(std::int16_t v);

/// The upper-case hexadecimal digits of the 32 bits of v, no sign or prefix.
///
///   0 -> '0', 255 -> 'FF', -1 -> 'FFFFFFFF', -2147483648 -> '80000000'.
Text HexText(std::int32_t v);

/// The value of the number at the front of `text`: decimal with sign, point
/// and "E"/"D" exponent, or "&H"/"&O" hexadecimal and octal, with an optional
/// type suffix. Stops with error 6 (too large) or 13 (suffix does not fit).
/// Any other text gives a value: 0 when no number stands at its front.
///
///   Leading blanks, tabs and line feeds are skipped; inside a decimal number
///     carriage returns too: '  -12.5e1x' -> -125, '1 2 3' -> 123.
///   The number ends at the first character that does not fit: '3+4' -> 3,
///     '1.2.3' -> 1.2, '1,5' -> 1, '2e' -> 2, '2d3' -> 2000, 'e5' -> 0.
///   Only 255 characters from its first are examined.
///   Only 18 significant digits count, the rest are dropped unrounded:
///     '0.1234567890123456789' -> 0.123456789012345678.
///   Zero digits give +0 whatever the sign: '-0' -> +0; too small a value
///     is a subnormal or a zero of its sign: '1e-400' -> 0.
///   At least the largest double stops with 6: '1.7976931348623157e308' ->
///     the largest double, '1.7976931348623158e308' and '1e400' stop with 6.
///   Suffixes: '#' and '!' change nothing ('1.5#' -> 1.5, '#' -> 0); '%' and
///     '&' need a whole number (no point, no exponent) in the 16-bit and
///     32-bit range, or stop with 13, before the overflow test: '5 %' -> 5,
///     '2.5%', '40000%', '%' and '1e400%' stop with 13, '40000&' -> 40000.
///   "&H" and "&O" (any other character: octal), nothing skipped after the
///     "&": '&hff' -> 255, '&o777' -> 511, '&17' -> 15, '&h 1f' -> 0.
///   Up to &hffff a 16-bit reading unless "&" follows, else 32-bit:
///     '&hffff' -> -1, '&hffff&' -> 65535, '&h10000' -> 65536,
///     '&hffffffff' -> -1, '&h-1f' -> -31. Digits worth 2^32 or more keep
///     their low 32 bits: '&h100000001' -> 1.
///   Hexadecimal suffixes: '&h7fffffff&' -> 2147483647, '&hffff%' -> -1;
///     '&h80000000&', '&h10000%' and '&h&' stop with 13. A sign in front of
///     the "&" makes it a decimal suffix: '-&hff' stops with 13.
double NumberPrefixValue(std::string_view text);

}  // namespace zambrik
