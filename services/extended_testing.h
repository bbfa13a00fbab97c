#pragma once

// Extended values written in tests as number literals, with the suffix _x in
// place of a long double's L, the same on every CPU: 0x1p-60_x is 2^-60,
// 0x1.fffffffffffffffep0_x the largest significand below 2, 2.4999999_x the
// extended value nearest to 2.4999999 (whole digits over a power of ten up
// to 10^27, exact in the format, so one rounding). Decimal exponents beyond
// 27 are reached by rounded steps: 1e400_x is only near 10^400, which is
// all its tests need (beyond the double range). And gtest prints an
// extended value as its bits and the double nearest to it.

#include <cstdint>
#include <cstdio>
#include <ostream>

#include "services/extended.h"

namespace zambrik {

namespace extended_testing {

inline int DigitOf(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

inline Extended PowerOfTen(int k) {
  Extended power = 1;
  for (int i = 0; i < k; ++i) power = power * 10;
  return power;
}

}  // namespace extended_testing

inline Extended operator""_x(const char* text) {
  using extended_testing::DigitOf;
  const bool hex = text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const char* p = hex ? text + 2 : text;
  const int base = hex ? 16 : 10;
  std::uint64_t digits = 0;
  Extended hex_digits;  // exact while they hold 64 significant bits
  int scale = 0;        // of the base: the digits after the point
  bool point = false;
  for (; *p != '\0'; ++p) {
    if (*p == '.') {
      point = true;
      continue;
    }
    if (*p == '\'') continue;
    const int d = DigitOf(*p);
    if (d < 0 || d >= base || (!hex && (*p == 'e' || *p == 'E'))) break;
    digits = digits * static_cast<std::uint64_t>(base) +
             static_cast<std::uint64_t>(d);
    hex_digits = hex_digits * 16 + d;
    if (point) --scale;
  }
  int exponent = 0;
  if (*p == 'p' || *p == 'P' || *p == 'e' || *p == 'E') {
    ++p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    for (; *p >= '0' && *p <= '9'; ++p) exponent = exponent * 10 + (*p - '0');
    if (negative) exponent = -exponent;
  }
  unsigned flags = 0;
  const Extended whole = Extended::FromUint64(digits);
  if (hex) return Extended::Scale(hex_digits, 4 * scale + exponent, flags);
  const int k = scale + exponent;
  if (k >= 0) return whole * extended_testing::PowerOfTen(k);
  return whole / extended_testing::PowerOfTen(-k);
}

inline std::ostream& operator<<(std::ostream& out, Extended x) {
  unsigned flags = 0;
  char text[64];
  std::snprintf(text, sizeof text, "%04x:%016llx (%.17g)", x.sign_exponent(),
                static_cast<unsigned long long>(x.significand()),
                x.ToDouble(flags));
  return out << text;
}

/// 2^k for any k of the format, subnormal ones included.
inline Extended PowerOfTwo(int k) {
  unsigned flags = 0;
  return Extended::Scale(1, k, flags);
}

}  // namespace zambrik
