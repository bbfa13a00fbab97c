#include "services/extended_rounding.h"

#include <cstring>

#include "services/wide_integer.h"

namespace zambrik::extended_internal {
namespace {

// Whether rounding to `precision` bits carried into one bit more: at 64
// bits the carry wraps the word to 0 (its top bit was set before).
bool Carried(std::uint64_t kept, int precision) {
  return precision == 64 ? kept == 0 : (kept >> precision) != 0;
}

}  // namespace

RoundedMagnitude RoundInto(const Format& format, std::uint64_t significand,
                           std::uint64_t rest, int exponent, unsigned& flags) {
  const int leading = exponent + 63;
  const int normal_drop = 128 - format.precision;
  bool inexact = false;
  RoundedMagnitude result = {0, 0, false};
  if (leading >= format.min_exponent) {
    result.kept = RoundOff(significand, rest, normal_drop, Rounding::kNearest,
                           false, inexact);
    result.exponent = exponent - 64 + normal_drop;
    if (Carried(result.kept, format.precision)) {
      result.kept = format.precision == 64 ? kIntegerBit : result.kept >> 1;
      ++result.exponent;
    }
    if (result.exponent + format.precision - 1 > format.max_exponent) {
      flags |= kExtendedOverflow | kExtendedInexact;
      return {0, 0, true};
    }
  } else {
    bool unbounded_inexact = false;
    const std::uint64_t unbounded =
        RoundOff(significand, rest, normal_drop, Rounding::kNearest, false,
                 unbounded_inexact);
    const bool tiny = !(Carried(unbounded, format.precision) &&
                        leading + 1 >= format.min_exponent);
    const int drop = normal_drop + (format.min_exponent - leading);
    result.kept =
        RoundOff(significand, rest, drop, Rounding::kNearest, false, inexact);
    result.exponent = exponent - 64 + drop;
    if (tiny && inexact) flags |= kExtendedUnderflow;
  }
  if (inexact) flags |= kExtendedInexact;
  return result;
}

std::uint64_t PackNarrow(const Format& format, bool negative,
                         const RoundedMagnitude& r) {
  const int fraction_bits = format.precision - 1;
  const int bias = format.max_exponent;
  const std::uint64_t sign =
      negative ? 1ULL << (fraction_bits + format.exponent_bits) : 0;
  const std::uint64_t all_ones = (1ULL << format.exponent_bits) - 1;
  if (r.infinite) return sign | (all_ones << fraction_bits);
  if (r.kept == 0) return sign;
  const int shift = LeadingZeros(r.kept);
  const int leading = r.exponent + 63 - shift;
  if (leading >= format.min_exponent) {
    const std::uint64_t fraction =
        (r.kept << (shift - (64 - format.precision))) &
        ((1ULL << fraction_bits) - 1);
    return sign |
           (static_cast<std::uint64_t>(leading + bias) << fraction_bits) |
           fraction;
  }
  return sign |
         (r.kept << (r.exponent - (format.min_exponent - fraction_bits)));
}

double NearestDouble(bool negative, std::uint64_t significand,
                     std::uint64_t rest, int exponent) {
  unsigned flags = 0;
  const std::uint64_t bits =
      PackNarrow(kDoubleFormat, negative,
                 RoundInto(kDoubleFormat, significand, rest, exponent, flags));
  double x = 0;
  std::memcpy(&x, &bits, sizeof x);
  return x;
}

}  // namespace zambrik::extended_internal
