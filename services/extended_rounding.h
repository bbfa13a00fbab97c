#pragma once

// The formats' fields and the one step that rounds an exact result and
// packs it into an extended value, a double or a single; the operations of
// the extended type (services/extended.cpp) and the exact reading of
// number texts are built on it. Not part of the type's interface.
//
// A result is handed over as a whole number of 128 bits, significand * 2^64
// + rest, times 2^(exponent - 64), with the significand normalised (its top
// bit set); a rest whose lowest bit stands for "anything below" is exact
// enough, as no format keeps more than 64 bits.

#include <cstdint>

#include "services/extended.h"
#include "services/wide_integer.h"

namespace zambrik::extended_internal {

/// The integer bit of an extended significand, and the bit that makes a
/// NaN quiet.
constexpr std::uint64_t kIntegerBit = 1ULL << 63;
constexpr std::uint64_t kQuietBit = 1ULL << 62;

/// The sign and exponent word of an infinity or NaN of either sign.
constexpr std::uint16_t kAllOnesField = Extended::kMaxField;
constexpr std::uint16_t kNegativeAllOnes = Extended::kSignBit | kAllOnesField;

/// The exponent of a subnormal's last bit: its value is significand *
/// 2^this.
constexpr int kSubnormalExponent = 1 - Extended::kBias - 63;

/// A format: its precision in bits, the width of its exponent field and
/// the exponents of its leading bit from the smallest normal value to the
/// largest finite one (the largest is also the bias of the field).
struct Format {
  int precision;
  int exponent_bits;
  int min_exponent;
  int max_exponent;
};
constexpr Format kExtendedFormat = {64, 15, -16382, 16383};
constexpr Format kDoubleFormat = {53, 11, -1022, 1023};
constexpr Format kSingleFormat = {24, 8, -126, 127};

/// Whether a value goes up to the next one in rounding to nearest, from the
/// first bit dropped (a half), whether anything lies below it, and whether
/// the kept part is odd: ties to even.
inline bool RoundsUp(bool half, bool below, bool odd) {
#ifdef ZAMBRIK_PLANTED_TIES_AWAY
  // A wrong rounding on purpose, for the sweep against the x87 unit to
  // catch: ties away from zero.
  (void)below;
  (void)odd;
  return half;
#else
  return half && (below || odd);
#endif
}

/// The whole number high * 2^64 + low with its lowest `drop` bits (64 or
/// more) dropped, rounded as `rounding` says for a value of the given sign;
/// `inexact` tells whether anything but zeros was dropped. The result may
/// carry into one bit more.
inline std::uint64_t RoundOff(std::uint64_t high, std::uint64_t low, int drop,
                              Rounding rounding, bool negative, bool& inexact) {
  // The kept part and what lies below it: a half, and anything under that.
  std::uint64_t kept = 0;
  bool half = false;
  bool below = false;
  if (drop == 64) {
    kept = high;
    half = (low >> 63) != 0;
    below = (low << 1) != 0;
  } else if (drop < 128) {
    const int t = drop - 64;
    kept = high >> t;
    half = ((high >> (t - 1)) & 1) != 0;
    below = (high & ((1ULL << (t - 1)) - 1)) != 0 || low != 0;
  } else if (drop == 128) {
    half = (high >> 63) != 0;
    below = (high << 1) != 0 || low != 0;
  } else {
    below = high != 0 || low != 0;
  }
  inexact = half || below;
  bool up = false;
  switch (rounding) {
    case Rounding::kNearest:
      up = RoundsUp(half, below, (kept & 1) != 0);
      break;
    case Rounding::kDown:
      up = inexact && negative;
      break;
    case Rounding::kUp:
      up = inexact && !negative;
      break;
    case Rounding::kTowardZero:
      break;
  }
  return up ? kept + 1 : kept;
}

/// A rounded magnitude: kept * 2^exponent, or an infinity.
struct RoundedMagnitude {
  std::uint64_t kept;
  int exponent;
  bool infinite;
};

/// (significand + rest * 2^-64) * 2^exponent rounded to nearest into
/// `format`: to its precision, or to fewer bits below its normal range.
/// Tininess is judged after rounding, as if the exponent had no bound; an
/// underflow is flagged only when the result is also inexact.
RoundedMagnitude RoundInto(const Format& format, std::uint64_t significand,
                           std::uint64_t rest, int exponent, unsigned& flags);

/// A rounded magnitude of the given sign as an extended value (normalised,
/// or subnormal below the normal range).
inline Extended PackExtended(bool negative, const RoundedMagnitude& r) {
  const std::uint16_t sign = negative ? Extended::kSignBit : 0;
  if (r.infinite) {
    return Extended::FromBits(static_cast<std::uint16_t>(sign | kAllOnesField),
                              kIntegerBit);
  }
  if (r.kept == 0) return Extended::FromBits(sign, 0);
  const int shift = LeadingZeros(r.kept);
  const int leading = r.exponent + 63 - shift;
  if (leading >= kExtendedFormat.min_exponent) {
    return Extended::FromBits(
        static_cast<std::uint16_t>(sign | (leading + Extended::kBias)),
        r.kept << shift);
  }
  return Extended::FromBits(sign, r.kept << (r.exponent - kSubnormalExponent));
}

/// A rounded magnitude of the given sign as a double's or a single's bits.
std::uint64_t PackNarrow(const Format& format, bool negative,
                         const RoundedMagnitude& r);

/// The extended result (significand + rest * 2^-64) * 2^exponent of the
/// given sign, rounded once: at once where it lies well inside the normal
/// range, as most results do, else through RoundInto.
inline Extended RoundAndPack(bool negative, std::uint64_t significand,
                             std::uint64_t rest, int exponent,
                             unsigned& flags) {
  const int field = exponent + 63 + Extended::kBias;
  if (field >= 1 && field < Extended::kMaxField - 1) {
    const std::uint16_t sign = negative ? Extended::kSignBit : 0;
    if (rest != 0) {
      flags |= kExtendedInexact;
      bool inexact = false;
      significand = RoundOff(significand, rest, 64, Rounding::kNearest,
                             negative, inexact);
      if (significand == 0) {  // carried out of the word: 2^64
        return Extended::FromBits(
            static_cast<std::uint16_t>(sign | (field + 1)), kIntegerBit);
      }
    }
    return Extended::FromBits(static_cast<std::uint16_t>(sign | field),
                              significand);
  }
  return PackExtended(
      negative, RoundInto(kExtendedFormat, significand, rest, exponent, flags));
}

/// The double nearest to (significand + rest * 2^-64) * 2^exponent of the
/// given sign (ties to even), an infinity beyond the largest double.
double NearestDouble(bool negative, std::uint64_t significand,
                     std::uint64_t rest, int exponent);

}  // namespace zambrik::extended_internal
