#pragma once

// The 80-bit extended format in our own code: a sign, a 15-bit exponent and
// a 64-bit significand with an explicit integer bit, laid out as the x87
// unit keeps it in memory. Every operation rounds to nearest with ties to
// even at 64 bits, or to 53 or 24 bits when a result is stored as a double
// or a single, gradually into the subnormal range and to an infinity beyond
// the largest value, exactly as the x87 unit does with every exception
// masked and 64-bit precision set. Its conditions come back as the bits of
// the x87 status word, so that a caller can tell a fault from a result:
//
//   Extended::Add(1, 2^-64, flags) -> 1, flags |= kExtendedInexact (a tie,
//     to the even significand);
//   Extended::Divide(1, 0, flags) -> +infinity, kExtendedDivisionByZero;
//   Extended::Divide(0, 0, flags) -> the default NaN (negative, significand
//     0xC000000000000000), kExtendedInvalid;
//   Extended(0x1p-1074).ToDouble(flags) -> 2^-1074, no flag; of 2^-1075, +0
//     with kExtendedUnderflow | kExtendedInexact;
//   Extended::RoundToWhole(-2.5, kNearest) -> -2, kDown -> -3.
//
// Only whole-number arithmetic is used inside, so that every compiler and
// every CPU gives the same bits.

#include <cstdint>

namespace zambrik {

/// The conditions an operation raises, as the x87 status word's bits.
enum ExtendedFlag : unsigned {
  kExtendedInvalid = 0x01,
  kExtendedDenormal = 0x02,  // a subnormal operand
  kExtendedDivisionByZero = 0x04,
  kExtendedOverflow = 0x08,
  kExtendedUnderflow = 0x10,  // a tiny result that is also inexact
  kExtendedInexact = 0x20,
};

/// The faults of the numeric rules; underflow, inexact and subnormal
/// operands are not among them.
constexpr unsigned kExtendedFaults =
    kExtendedInvalid | kExtendedDivisionByZero | kExtendedOverflow;

/// How RoundToWhole and the whole-number conversions round.
enum class Rounding { kNearest, kDown, kUp, kTowardZero };

class Extended {
 public:
  /// +0.
  constexpr Extended() = default;
  /// Exact widenings. A signaling NaN is made quiet, as a load makes it.
  Extended(double x);  // NOLINT: widening is implicit, as in the language
  Extended(float x);   // NOLINT
  Extended(int x);     // NOLINT

  /// m * 2^e for a whole m > 0 whose value lies in the normal range.
  static constexpr Extended Make(std::uint64_t m, int e) {
    int shift = 0;
    while ((m << shift >> 63) == 0) ++shift;
    return FromBits(static_cast<std::uint16_t>(e + 63 - shift + kBias),
                    m << shift);
  }
  /// The value of the sign and exponent word and the significand.
  static constexpr Extended FromBits(std::uint16_t sign_exponent,
                                     std::uint64_t significand) {
    Extended x;
    x.sign_exponent_ = sign_exponent;
    x.significand_ = significand;
    return x;
  }
  /// Exact widenings of whole numbers, with their flags (none).
  static Extended FromInt64(std::int64_t x);
  static Extended FromUint64(std::uint64_t x);
  /// A double or single loaded as the x87 unit loads it: kExtendedInvalid
  /// for a signaling NaN, kExtendedDenormal for a subnormal.
  static Extended FromDouble(double x, unsigned& flags);
  static Extended FromSingle(float x, unsigned& flags);

  constexpr std::uint16_t sign_exponent() const { return sign_exponent_; }
  constexpr std::uint64_t significand() const { return significand_; }

  /// The operations, each rounded once to 64 bits; `flags` gains what they
  /// raise.
  static Extended Add(Extended a, Extended b, unsigned& flags);
  static Extended Subtract(Extended a, Extended b, unsigned& flags);
  static Extended Multiply(Extended a, Extended b, unsigned& flags);
  static Extended Divide(Extended a, Extended b, unsigned& flags);
  /// a * b as its rounded `head` and the exact rest `tail`, for finite
  /// operands whose product lies well inside the normal range (false
  /// otherwise, and nothing set): what Dekker's product gives, at once.
  static bool ExactProduct(Extended a, Extended b, Extended& head,
                           Extended& tail);
  static Extended SquareRoot(Extended a, unsigned& flags);
  /// a to a whole number in the given rounding (the x87's frndint).
  static Extended RoundToWhole(Extended a, Rounding rounding, unsigned& flags);
  /// a * 2^n, rounded (the x87's fscale with a whole n).
  static Extended Scale(Extended a, int n, unsigned& flags);
  /// a - b * q with q = a / b truncated to a whole number, exact, of the
  /// sign of a (the x87's fprem repeated to its end, C's fmod).
  static Extended Remainder(Extended a, Extended b, unsigned& flags);

  /// Stored as a double or single, rounded to nearest (ties to even).
  double ToDouble(unsigned& flags) const;
  float ToSingle(unsigned& flags) const;
  /// Stored as a whole number (the x87's fist); kExtendedInvalid and the
  /// lowest value of the type for a NaN or a value out of its range.
  std::int16_t ToInt16(Rounding rounding, unsigned& flags) const;
  std::int32_t ToInt32(Rounding rounding, unsigned& flags) const;
  std::int64_t ToInt64(Rounding rounding, unsigned& flags) const;

  /// Exact parts: *this = fraction * 2^exponent with |fraction| from 1/2 to
  /// below 1 (C's frexp); 0, an infinity and a NaN give themselves and 0.
  Extended Fraction(int& exponent) const;

  constexpr bool negative() const { return (sign_exponent_ & kSignBit) != 0; }
  constexpr int exponent_field() const { return sign_exponent_ & kMaxField; }
  constexpr bool IsNaN() const {
    return exponent_field() == kMaxField && (significand_ << 1) != 0;
  }
  constexpr bool IsInfinite() const {
    return exponent_field() == kMaxField && (significand_ << 1) == 0;
  }
  constexpr bool IsFinite() const { return exponent_field() != kMaxField; }
  constexpr bool IsZero() const {
    return exponent_field() == 0 && significand_ == 0;
  }

  constexpr Extended operator-() const {
    return FromBits(static_cast<std::uint16_t>(sign_exponent_ ^ kSignBit),
                    significand_);
  }
  constexpr Extended Abs() const {
    return FromBits(static_cast<std::uint16_t>(sign_exponent_ & kMaxField),
                    significand_);
  }

  /// The sign and exponent word: the sign bit, then the exponent field,
  /// whose value for 2^0 is the bias and whose largest value (all ones)
  /// marks the infinities and NaNs.
  static constexpr std::uint16_t kSignBit = 0x8000;
  static constexpr int kMaxField = 0x7FFF;
  static constexpr int kBias = 16383;

 private:
  std::uint16_t sign_exponent_ = 0;
  std::uint64_t significand_ = 0;
};

/// The operations where no fault can arise or none is asked for.
Extended operator+(Extended a, Extended b);
Extended operator-(Extended a, Extended b);
Extended operator*(Extended a, Extended b);
Extended operator/(Extended a, Extended b);

/// Exact comparisons; a NaN is unordered (every one false but !=), +0
/// equals -0.
bool operator==(Extended a, Extended b);
bool operator!=(Extended a, Extended b);
bool operator<(Extended a, Extended b);
bool operator<=(Extended a, Extended b);
bool operator>(Extended a, Extended b);
bool operator>=(Extended a, Extended b);

}  // namespace zambrik
