#include "services/extended.h"

#include <cstring>

#include "services/extended_rounding.h"
#include "services/wide_integer.h"

namespace zambrik {

using extended_internal::kDoubleFormat;
using extended_internal::kExtendedFormat;
using extended_internal::kIntegerBit;
using extended_internal::kNegativeAllOnes;
using extended_internal::kQuietBit;
using extended_internal::kSingleFormat;
using extended_internal::kSubnormalExponent;
using extended_internal::PackExtended;
using extended_internal::PackNarrow;
using extended_internal::RoundAndPack;
using extended_internal::RoundedMagnitude;
using extended_internal::RoundInto;
using extended_internal::RoundOff;
using Format = extended_internal::Format;

namespace {

// A finite value that is not zero: significand * 2^exponent. Unpacked
// significands are normalised (integer bit set) unless said otherwise.
struct Finite {
  bool negative;
  int exponent;
  std::uint64_t significand;
};

// The sign and exponent word's sign bit for a value of the given sign.
constexpr std::uint16_t SignBit(bool negative) {
  return negative ? Extended::kSignBit : 0;
}

Extended Infinity(bool negative) {
  return PackExtended(negative, RoundedMagnitude{0, 0, true});
}

Extended Zero(bool negative) {
  return Extended::FromBits(SignBit(negative), 0);
}

// The x87's default NaN, the result of an invalid operation: negative,
// quiet, with no other significand bit.
Extended DefaultNaN() {
  return Extended::FromBits(kNegativeAllOnes, kIntegerBit | kQuietBit);
}

bool IsSubnormal(Extended x) {
  return x.exponent_field() == 0 && x.significand() != 0;
}

bool IsSignaling(Extended x) {
  return x.IsNaN() && (x.significand() & kQuietBit) == 0;
}

Extended Quieted(Extended x) {
  return Extended::FromBits(x.sign_exponent(), x.significand() | kQuietBit);
}

// A finite non-zero x, normalised.
Finite Unpack(Extended x) {
  Finite f = {x.negative(), 0, x.significand()};
  const int field = x.exponent_field();
  f.exponent = field == 0 ? kSubnormalExponent : field - Extended::kBias - 63;
  const int shift = LeadingZeros(f.significand);
  f.significand <<= shift;
  f.exponent -= shift;
  return f;
}

// The NaN an operation on a or b gives when one of them is a NaN: a quiet
// NaN before a signaling one, else the larger significand (then the
// positive one), made quiet.
Extended PropagateNaN(Extended a, Extended b, unsigned& flags) {
  if (IsSignaling(a) || IsSignaling(b)) flags |= kExtendedInvalid;
  if (!b.IsNaN()) return Quieted(a);
  if (!a.IsNaN()) return Quieted(b);
  if (IsSignaling(a) != IsSignaling(b)) return IsSignaling(a) ? b : a;
  const std::uint64_t sa = a.significand() | kQuietBit;
  const std::uint64_t sb = b.significand() | kQuietBit;
  if (sa != sb) return Quieted(sa > sb ? a : b);
  return Quieted(a.negative() ? b : a);
}

void NoteSubnormals(Extended a, Extended b, unsigned& flags) {
  if (IsSubnormal(a) || IsSubnormal(b)) flags |= kExtendedDenormal;
}

// Magnitude order of two finite normalised values.
bool Below(const Finite& a, const Finite& b) {
  if (a.exponent != b.exponent) return a.exponent < b.exponent;
  return a.significand < b.significand;
}

Extended AddMagnitudes(Finite a, Finite b, bool subtract, unsigned& flags) {
  if (Below(a, b)) {
    const Finite t = a;
    a = b;
    b = t;
  }
  // b aligned to a's exponent as a 128-bit whole number, the bits beyond it
  // kept as one sticky bit in the lowest place.
  const int d = a.exponent - b.exponent;
  std::uint64_t bh = 0, bl = 0;
  if (d == 0) {
    bh = b.significand;
  } else if (d < 64) {
    bh = b.significand >> d;
    bl = b.significand << (64 - d);
  } else if (d == 64) {
    bl = b.significand;
  } else if (d < 128) {
    bl = b.significand >> (d - 64);
    if ((b.significand << (128 - d)) != 0) bl |= 1;
  } else {
    bl = 1;
  }
  std::uint64_t high = a.significand;
  std::uint64_t low = 0;
  int exponent = a.exponent;
  if (!subtract) {
    low = bl;
    const std::uint64_t sum = high + bh;
    const bool carry = sum < high;
    high = sum;
    if (carry) {
      low = (low >> 1) | (high << 63) | (low & 1);
      high = (high >> 1) | kIntegerBit;
      ++exponent;
    }
  } else {
    low = 0 - bl;
    const std::uint64_t borrow = bl != 0 ? 1 : 0;
    high = high - bh - borrow;
    if (high == 0 && low == 0) return Zero(false);
    if (high == 0) {
      high = low;
      low = 0;
      exponent -= 64;
    }
    const int shift = LeadingZeros(high);
    if (shift > 0) {
      high = (high << shift) | (low >> (64 - shift));
      low <<= shift;
      exponent -= shift;
    }
  }
  return RoundAndPack(a.negative, high, low, exponent, flags);
}

Extended AddSigned(Extended a, Extended b, bool b_negative, unsigned& flags) {
  if (a.IsNaN() || b.IsNaN()) return PropagateNaN(a, b, flags);
  NoteSubnormals(a, b, flags);
  if (a.IsInfinite() || b.IsInfinite()) {
    if (a.IsInfinite() && b.IsInfinite() && a.negative() != b_negative) {
      flags |= kExtendedInvalid;
      return DefaultNaN();
    }
    return a.IsInfinite() ? a : Infinity(b_negative);
  }
  if (b.IsZero()) {
    if (a.IsZero()) return Zero(a.negative() && b_negative);
    return a;
  }
  Finite fb = Unpack(b);
  fb.negative = b_negative;
  if (a.IsZero()) {
    return Extended::FromBits(
        static_cast<std::uint16_t>((b.sign_exponent() & Extended::kMaxField) |
                                   SignBit(b_negative)),
        b.significand());
  }
  const Finite fa = Unpack(a);
  return AddMagnitudes(fa, fb, fa.negative != fb.negative, flags);
}

// The exact product of two finite values that are not zero: the 128-bit
// product of the significands, normalised, times 2^(exponent - 64).
struct Product {
  bool negative;
  int exponent;
  std::uint64_t high;
  std::uint64_t low;
};

inline Product ProductOf(Extended a, Extended b) {
  const Finite fa = Unpack(a);
  const Finite fb = Unpack(b);
  Product p = {fa.negative != fb.negative, fa.exponent + fb.exponent + 64, 0,
               0};
  MultiplyWhole(fa.significand, fb.significand, p.high, p.low);
  if ((p.high >> 63) == 0) {
    p.high = (p.high << 1) | (p.low >> 63);
    p.low <<= 1;
    --p.exponent;
  }
  return p;
}

// A double's or single's bits as an extended value, exact.
Extended Widen(const Format& format, std::uint64_t bits, unsigned& flags) {
  const int fraction_bits = format.precision - 1;
  const int exponent_bits = format.exponent_bits;
  const int bias = format.max_exponent;
  const bool negative = (bits >> (fraction_bits + exponent_bits)) != 0;
  const std::uint64_t all_ones = (1ULL << exponent_bits) - 1;
  const std::uint64_t field = (bits >> fraction_bits) & all_ones;
  const std::uint64_t fraction = bits & ((1ULL << fraction_bits) - 1);
  const std::uint16_t sign = SignBit(negative);
  const int to_top = 63 - fraction_bits;
  if (field == all_ones) {
    if (fraction == 0) return Infinity(negative);
    Extended nan = Extended::FromBits(
        static_cast<std::uint16_t>(sign | Extended::kMaxField),
        kIntegerBit | (fraction << to_top));
    if (IsSignaling(nan)) flags |= kExtendedInvalid;
    return Quieted(nan);
  }
  if (field == 0) {
    if (fraction == 0) return Zero(negative);
    flags |= kExtendedDenormal;
    const int shift = LeadingZeros(fraction);
    const int leading = format.min_exponent - (shift - to_top);
    return Extended::FromBits(
        static_cast<std::uint16_t>(sign | (leading + Extended::kBias)),
        fraction << shift);
  }
  return Extended::FromBits(
      static_cast<std::uint16_t>(
          sign | (static_cast<int>(field) - bias + Extended::kBias)),
      kIntegerBit | (fraction << to_top));
}

// A stored double's or single's bits.
std::uint64_t Narrow(const Format& format, Extended x, unsigned& flags) {
  const int fraction_bits = format.precision - 1;
  const int exponent_bits = format.exponent_bits;
  const std::uint64_t sign =
      x.negative() ? 1ULL << (fraction_bits + exponent_bits) : 0;
  const std::uint64_t all_ones = (1ULL << exponent_bits) - 1;
  if (x.IsNaN()) {
    if (IsSignaling(x)) flags |= kExtendedInvalid;
    const std::uint64_t fraction =
        ((x.significand() | kQuietBit) << 1) >> (64 - fraction_bits);
    return sign | (all_ones << fraction_bits) | fraction;
  }
  if (x.IsInfinite()) return sign | (all_ones << fraction_bits);
  if (x.IsZero()) return sign;
  const Finite f = Unpack(x);
  return PackNarrow(format, f.negative,
                    RoundInto(format, f.significand, 0, f.exponent, flags));
}

}  // namespace

Extended::Extended(double x) {
  unsigned flags = 0;
  *this = FromDouble(x, flags);
}

Extended::Extended(float x) {
  unsigned flags = 0;
  *this = FromSingle(x, flags);
}

Extended::Extended(int x) { *this = FromInt64(x); }

Extended Extended::FromInt64(std::int64_t x) {
  const std::uint64_t magnitude =
      x < 0 ? 0 - static_cast<std::uint64_t>(x) : static_cast<std::uint64_t>(x);
  const Extended e = FromUint64(magnitude);
  return x < 0 ? -e : e;
}

Extended Extended::FromUint64(std::uint64_t x) {
  if (x == 0) return Extended();
  const int shift = LeadingZeros(x);
  return FromBits(static_cast<std::uint16_t>(63 - shift + kBias), x << shift);
}

Extended Extended::FromDouble(double x, unsigned& flags) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &x, sizeof bits);
  return Widen(kDoubleFormat, bits, flags);
}

Extended Extended::FromSingle(float x, unsigned& flags) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &x, sizeof bits);
  return Widen(kSingleFormat, bits, flags);
}

Extended Extended::Add(Extended a, Extended b, unsigned& flags) {
  return AddSigned(a, b, b.negative(), flags);
}

Extended Extended::Subtract(Extended a, Extended b, unsigned& flags) {
  if (b.IsNaN()) return PropagateNaN(a, b, flags);
  return AddSigned(a, b, !b.negative(), flags);
}

Extended Extended::Multiply(Extended a, Extended b, unsigned& flags) {
  if (a.IsNaN() || b.IsNaN()) return PropagateNaN(a, b, flags);
  NoteSubnormals(a, b, flags);
  const bool negative = a.negative() != b.negative();
  if (a.IsInfinite() || b.IsInfinite()) {
    if (a.IsZero() || b.IsZero()) {
      flags |= kExtendedInvalid;
      return DefaultNaN();
    }
    return Infinity(negative);
  }
  if (a.IsZero() || b.IsZero()) return Zero(negative);
  const Product p = ProductOf(a, b);
  return RoundAndPack(p.negative, p.high, p.low, p.exponent, flags);
}

bool Extended::ExactProduct(Extended a, Extended b, Extended& head,
                            Extended& tail) {
  // Far from both ends of the range, so that neither part is subnormal.
  constexpr int kMargin = 256;
  const int fa = a.exponent_field(), fb = b.exponent_field();
  if (fa == 0 || fb == 0 || fa == kMaxField || fb == kMaxField) return false;
  const int field = fa + fb - kBias;
  if (field < kMargin || field > kMaxField - kMargin) return false;
  const Product p = ProductOf(a, b);
  unsigned flags = 0;
  head = RoundAndPack(p.negative, p.high, p.low, p.exponent, flags);
  // The rest below the head's last place: the low word, or, when the head
  // was rounded up, its complement with the other sign.
  if (p.low == 0) {
    tail = Zero(false);
    return true;
  }
  const bool up = head.significand() != p.high;
  const Extended rest =
      Scale(FromUint64(up ? 0 - p.low : p.low), p.exponent - 64, flags);
  tail = (p.negative != up) ? -rest : rest;
  return true;
}

Extended Extended::Divide(Extended a, Extended b, unsigned& flags) {
  if (a.IsNaN() || b.IsNaN()) return PropagateNaN(a, b, flags);
  const bool negative = a.negative() != b.negative();
  if ((a.IsInfinite() && b.IsInfinite()) || (a.IsZero() && b.IsZero())) {
    flags |= kExtendedInvalid;
    return DefaultNaN();
  }
  if (b.IsZero() && !a.IsInfinite()) {
    flags |= kExtendedDivisionByZero;
    return Infinity(negative);
  }
  NoteSubnormals(a, b, flags);
  if (a.IsInfinite()) return Infinity(negative);
  if (b.IsInfinite()) return Zero(negative);
  if (a.IsZero()) return Zero(negative);
  const Finite fa = Unpack(a);
  const Finite fb = Unpack(b);
  std::uint64_t remainder = 0;
  std::uint64_t quotient = 0;
  int exponent = fa.exponent - fb.exponent;
  if (fa.significand >= fb.significand) {
    quotient = DivideWide(fa.significand >> 1, fa.significand << 63,
                          fb.significand, remainder);
    exponent -= 63;
  } else {
    quotient = DivideWide(fa.significand, 0, fb.significand, remainder);
    exponent -= 64;
  }
  // The quotient's 65th bit and whether anything lies below it.
  std::uint64_t rest = 0;
  if (remainder != 0) {
    const std::uint64_t other = fb.significand - remainder;
    if (remainder >= other) rest = kIntegerBit;
    if (remainder != other) rest |= 1;
  }
  return RoundAndPack(negative, quotient, rest, exponent, flags);
}

Extended Extended::SquareRoot(Extended a, unsigned& flags) {
  if (a.IsNaN()) return PropagateNaN(a, a, flags);
  if (a.IsZero()) return a;
  if (a.negative()) {
    flags |= kExtendedInvalid;
    return DefaultNaN();
  }
  if (IsSubnormal(a)) flags |= kExtendedDenormal;
  if (a.IsInfinite()) return a;
  const Finite f = Unpack(a);
  // f = N * 2^(exponent - shift) with N = significand * 2^shift, whose
  // root has 64 bits, and an even exponent - shift.
  const int shift = ((f.exponent & 1) == 0) ? 64 : 63;
  const std::uint64_t high = shift == 64 ? f.significand : f.significand >> 1;
  const std::uint64_t low = shift == 64 ? 0 : f.significand << 63;
  std::uint64_t rh = 0, rl = 0;
  const std::uint64_t root = WholeSquareRoot(high, low, rh, rl);
  // The root's fraction is at least a half when the remainder passes the
  // root; it is never exactly a half.
  std::uint64_t rest = 0;
  if (rh != 0 || rl != 0) {
    rest = 1;
    if (rh != 0 || rl > root) rest |= kIntegerBit;
  }
  return RoundAndPack(false, root, rest, (f.exponent - shift) / 2, flags);
}

Extended Extended::RoundToWhole(Extended a, Rounding rounding,
                                unsigned& flags) {
  if (a.IsNaN()) return PropagateNaN(a, a, flags);
  if (a.IsZero() || a.IsInfinite()) return a;
  if (IsSubnormal(a)) flags |= kExtendedDenormal;
  const Finite f = Unpack(a);
  if (f.exponent >= 0) return a;
  // The value is (significand * 2^64) * 2^(exponent - 64): without its
  // lowest 64 - exponent bits it is rounded at the place of 2^0.
  bool inexact = false;
  const std::uint64_t whole = RoundOff(f.significand, 0, 64 - f.exponent,
                                       rounding, f.negative, inexact);
  if (inexact) flags |= kExtendedInexact;
  return PackExtended(f.negative, RoundedMagnitude{whole, 0, false});
}

Extended Extended::Scale(Extended a, int n, unsigned& flags) {
  if (a.IsNaN()) return PropagateNaN(a, a, flags);
  if (a.IsZero() || a.IsInfinite()) return a;
  if (IsSubnormal(a)) flags |= kExtendedDenormal;
  const Finite f = Unpack(a);
  constexpr int kFarBeyond = 1 << 17;
  if (n > kFarBeyond) n = kFarBeyond;
  if (n < -kFarBeyond) n = -kFarBeyond;
  return RoundAndPack(f.negative, f.significand, 0, f.exponent + n, flags);
}

Extended Extended::Remainder(Extended a, Extended b, unsigned& flags) {
  if (a.IsNaN() || b.IsNaN()) return PropagateNaN(a, b, flags);
  if (a.IsInfinite() || b.IsZero()) {
    flags |= kExtendedInvalid;
    return DefaultNaN();
  }
  NoteSubnormals(a, b, flags);
  if (a.IsZero() || b.IsInfinite()) return a;
  const Finite fa = Unpack(a);
  const Finite fb = Unpack(b);
  if (Below(fa, fb)) return a;
  // The remainder of fa's significand, shifted left one place at a time,
  // by fb's: the whole quotient never needs to be known.
  std::uint64_t r = fa.significand;
  if (r >= fb.significand) r -= fb.significand;
  for (int i = fb.exponent; i < fa.exponent; ++i) {
    const bool carry = (r >> 63) != 0;
    r <<= 1;
    if (carry || r >= fb.significand) r -= fb.significand;
  }
  if (r == 0) return Zero(fa.negative);
  return RoundAndPack(fa.negative, r << LeadingZeros(r), 0,
                      fb.exponent - LeadingZeros(r), flags);
}

double Extended::ToDouble(unsigned& flags) const {
  const std::uint64_t bits = Narrow(kDoubleFormat, *this, flags);
  double x = 0;
  std::memcpy(&x, &bits, sizeof x);
  return x;
}

float Extended::ToSingle(unsigned& flags) const {
  const std::uint32_t bits =
      static_cast<std::uint32_t>(Narrow(kSingleFormat, *this, flags));
  float x = 0;
  std::memcpy(&x, &bits, sizeof x);
  return x;
}

std::int64_t Extended::ToInt64(Rounding rounding, unsigned& flags) const {
  constexpr std::uint64_t kLowest = 1ULL << 63;
  unsigned whole_flags = 0;
  const Extended whole = RoundToWhole(*this, rounding, whole_flags);
  // A store reports no subnormal operand.
  whole_flags &= ~kExtendedDenormal;
  if (whole.IsNaN() || whole.IsInfinite()) {
    flags |= kExtendedInvalid;
    return static_cast<std::int64_t>(kLowest);
  }
  if (whole.IsZero()) {
    flags |= whole_flags;
    return 0;
  }
  const Finite f = Unpack(whole);
  // A whole value has exponent >= -63; 2^63 and above do not fit, but -2^63
  // does.
  if (f.exponent > 0 ||
      (f.exponent == 0 && !(f.negative && f.significand == kLowest))) {
    flags |= kExtendedInvalid;
    return static_cast<std::int64_t>(kLowest);
  }
  flags |= whole_flags;
  const std::uint64_t magnitude = f.significand >> -f.exponent;
  return f.negative ? static_cast<std::int64_t>(0 - magnitude)
                    : static_cast<std::int64_t>(magnitude);
}

std::int32_t Extended::ToInt32(Rounding rounding, unsigned& flags) const {
  unsigned own = 0;
  const std::int64_t x = ToInt64(rounding, own);
  if ((own & kExtendedInvalid) != 0 || x < -2147483647 - 1 || x > 2147483647) {
    flags |= kExtendedInvalid;
    return -2147483647 - 1;
  }
  flags |= own;
  return static_cast<std::int32_t>(x);
}

std::int16_t Extended::ToInt16(Rounding rounding, unsigned& flags) const {
  unsigned own = 0;
  const std::int64_t x = ToInt64(rounding, own);
  if ((own & kExtendedInvalid) != 0 || x < -32768 || x > 32767) {
    flags |= kExtendedInvalid;
    return -32768;
  }
  flags |= own;
  return static_cast<std::int16_t>(x);
}

Extended Extended::Fraction(int& exponent) const {
  exponent = 0;
  if (IsZero() || !IsFinite()) return *this;
  const Finite f = Unpack(*this);
  exponent = f.exponent + 64;
  return FromBits(static_cast<std::uint16_t>(SignBit(f.negative) | (kBias - 1)),
                  f.significand);
}

Extended operator+(Extended a, Extended b) {
  unsigned flags = 0;
  return Extended::Add(a, b, flags);
}

Extended operator-(Extended a, Extended b) {
  unsigned flags = 0;
  return Extended::Subtract(a, b, flags);
}

Extended operator*(Extended a, Extended b) {
  unsigned flags = 0;
  return Extended::Multiply(a, b, flags);
}

Extended operator/(Extended a, Extended b) {
  unsigned flags = 0;
  return Extended::Divide(a, b, flags);
}

namespace {

// -1, 0 or 1 for a below, equal to or above b; 2 when either is a NaN.
int Order(Extended a, Extended b) {
  if (a.IsNaN() || b.IsNaN()) return 2;
  if (a.IsZero() && b.IsZero()) return 0;
  if (a.negative() != b.negative()) return a.negative() ? -1 : 1;
  // The same sign: the magnitudes in the order of their encodings.
  int magnitude = 0;
  if (a.exponent_field() != b.exponent_field()) {
    magnitude = a.exponent_field() < b.exponent_field() ? -1 : 1;
  } else if (a.significand() != b.significand()) {
    magnitude = a.significand() < b.significand() ? -1 : 1;
  }
  return a.negative() ? -magnitude : magnitude;
}

}  // namespace

bool operator==(Extended a, Extended b) { return Order(a, b) == 0; }
bool operator!=(Extended a, Extended b) { return Order(a, b) != 0; }
bool operator<(Extended a, Extended b) { return Order(a, b) == -1; }
bool operator<=(Extended a, Extended b) {
  const int order = Order(a, b);
  return order == -1 || order == 0;
}
bool operator>(Extended a, Extended b) { return Order(a, b) == 1; }
bool operator>=(Extended a, Extended b) {
  const int order = Order(a, b);
  return order == 1 || order == 0;
}

}  // namespace zambrik
