#include "services/extended.h"

#include <cmath>
#include <cstring>

namespace zambrik {
namespace {

constexpr std::uint64_t kIntegerBit = 1ULL << 63;
constexpr std::uint64_t kQuietBit = 1ULL << 62;
// The exponent of a subnormal's last bit: its value is significand * 2^this.
constexpr int kSubnormalExponent = 1 - Extended::kBias - 63;

// A destination's precision and the exponents of its leading bit, from the
// smallest normal value to the largest finite one.
struct Format {
  int precision;
  int min_exponent;
  int max_exponent;
};
constexpr Format kExtendedFormat = {64, -16382, 16383};
constexpr Format kDoubleFormat = {53, -1022, 1023};
constexpr Format kSingleFormat = {24, -126, 127};

// A finite value that is not zero: significand * 2^exponent. Unpacked
// significands are normalised (integer bit set) unless said otherwise.
struct Finite {
  bool negative;
  int exponent;
  std::uint64_t significand;
};

// The count of leading zero bits of a word that is not 0.
int LeadingZeros(std::uint64_t word) {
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

}  // namespace

// From the numbers' 32-bit halves.
void MultiplyWhole(std::uint64_t a, std::uint64_t b, std::uint64_t& high,
                   std::uint64_t& low) {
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

namespace {

// (high * 2^64 + low) / divisor for high < divisor and a divisor with its
// top bit set: the quotient, and the remainder in `remainder` (two steps of
// long division by 32-bit digits, each estimated and corrected).
std::uint64_t DivideWide(std::uint64_t high, std::uint64_t low,
                         std::uint64_t divisor, std::uint64_t& remainder) {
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

// Whether a value goes up to the next one in rounding to nearest, from the
// first bit dropped (a half), whether anything lies below it, and whether
// the kept part is odd: ties to even.
bool RoundsUp(bool half, bool below, bool odd) {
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

// Drops the lowest `drop` (64 or more) bits of the whole number
// high * 2^64 + low, to nearest with ties to even; `inexact` tells whether
// anything but zeros was dropped. The result may carry into one bit more.
std::uint64_t RoundOff(std::uint64_t high, std::uint64_t low, int drop,
                       bool& inexact) {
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
  if (RoundsUp(half, below, (kept & 1) != 0)) ++kept;
  return kept;
}

// Whether rounding to `precision` bits carried into one bit more: at 64
// bits the carry wraps the word to 0 (its top bit was set before).
bool Carried(std::uint64_t kept, int precision) {
  return precision == 64 ? kept == 0 : (kept >> precision) != 0;
}

// A rounded magnitude: kept * 2^exponent, or an infinity.
struct Rounded {
  std::uint64_t kept;
  int exponent;
  bool infinite;
};

// (significand + rest * 2^-64) * 2^exponent, significand normalised,
// rounded into `format`: to its precision, or to fewer bits below its
// normal range. Tininess is judged after rounding, as if the exponent had
// no bound; an underflow is flagged only when the result is also inexact.
Rounded RoundInto(const Format& format, std::uint64_t significand,
                  std::uint64_t rest, int exponent, unsigned& flags) {
  const int leading = exponent + 63;
  const int normal_drop = 128 - format.precision;
  bool inexact = false;
  Rounded result = {0, 0, false};
  if (leading >= format.min_exponent) {
    result.kept = RoundOff(significand, rest, normal_drop, inexact);
    result.exponent = exponent - 64 + normal_drop;
    if (Carried(result.kept, format.precision)) {
      result.kept = format.precision == 64 ? 1ULL << 63 : result.kept >> 1;
      ++result.exponent;
    }
    if (result.exponent + format.precision - 1 > format.max_exponent) {
      flags |= kExtendedOverflow | kExtendedInexact;
      return {0, 0, true};
    }
  } else {
    bool unbounded_inexact = false;
    const std::uint64_t unbounded =
        RoundOff(significand, rest, normal_drop, unbounded_inexact);
    const bool tiny = !(Carried(unbounded, format.precision) &&
                        leading + 1 >= format.min_exponent);
    const int drop = normal_drop + (format.min_exponent - leading);
    result.kept = RoundOff(significand, rest, drop, inexact);
    result.exponent = exponent - 64 + drop;
    if (tiny && inexact) flags |= kExtendedUnderflow;
  }
  if (inexact) flags |= kExtendedInexact;
  return result;
}

Extended Infinity(bool negative) {
  return Extended::FromBits(negative ? 0xFFFF : 0x7FFF, kIntegerBit);
}

Extended Zero(bool negative) {
  return Extended::FromBits(negative ? 0x8000 : 0, 0);
}

// The x87's default NaN, the result of an invalid operation.
Extended DefaultNaN() {
  return Extended::FromBits(0xFFFF, 0xC000000000000000U);
}

Extended Pack(bool negative, const Rounded& r) {
  if (r.infinite) return Infinity(negative);
  if (r.kept == 0) return Zero(negative);
  const int shift = LeadingZeros(r.kept);
  const int leading = r.exponent + 63 - shift;
  const std::uint16_t sign = negative ? 0x8000 : 0;
  if (leading >= kExtendedFormat.min_exponent) {
    return Extended::FromBits(
        static_cast<std::uint16_t>(sign | (leading + Extended::kBias)),
        r.kept << shift);
  }
  return Extended::FromBits(sign, r.kept << (r.exponent - kSubnormalExponent));
}

Extended RoundAndPack(bool negative, std::uint64_t significand,
                      std::uint64_t rest, int exponent, unsigned& flags) {
  // Most results lie well inside the normal range: rounded here at once,
  // as RoundInto would.
  const int field = exponent + 63 + Extended::kBias;
  if (field >= 1 && field < Extended::kMaxField - 1) {
    const std::uint16_t sign = negative ? 0x8000 : 0;
    if (rest != 0) {
      flags |= kExtendedInexact;
      if (RoundsUp((rest >> 63) != 0, (rest << 1) != 0,
                   (significand & 1) != 0)) {
        ++significand;
        if (significand == 0) {
          return Extended::FromBits(
              static_cast<std::uint16_t>(sign | (field + 1)), kIntegerBit);
        }
      }
    }
    return Extended::FromBits(static_cast<std::uint16_t>(sign | field),
                              significand);
  }
  return Pack(negative,
              RoundInto(kExtendedFormat, significand, rest, exponent, flags));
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
        static_cast<std::uint16_t>((b.sign_exponent() & 0x7FFF) |
                                   (b_negative ? 0x8000 : 0)),
        b.significand());
  }
  const Finite fa = Unpack(a);
  return AddMagnitudes(fa, fb, fa.negative != fb.negative, flags);
}

// The whole-number square root of high * 2^64 + low (at least 2^126), with
// the remainder; an estimate from the double unit's square root, then
// Newton's steps from above.
std::uint64_t WholeSquareRoot(std::uint64_t high, std::uint64_t low,
                              std::uint64_t& remainder_high,
                              std::uint64_t& remainder_low) {
  const double estimate =
      std::sqrt(static_cast<double>(high) * 0x1p64 + static_cast<double>(low));
  std::uint64_t root = ~0ULL;
  if (estimate < 0x1p64 - 0x1p15) {
    root = static_cast<std::uint64_t>(estimate) + (1ULL << 14);
  }
  // A quotient of 2^64 or more cannot lower the root any further.
  while (high < root) {
    std::uint64_t unused = 0;
    const std::uint64_t q = DivideWide(high, low, root, unused);
    const std::uint64_t next = (root >> 1) + (q >> 1) + (root & q & 1);
    if (next >= root) break;
    root = next;
  }
  std::uint64_t sh = 0, sl = 0;
  MultiplyWhole(root, root, sh, sl);
  remainder_low = low - sl;
  remainder_high = high - sh - (low < sl ? 1 : 0);
  return root;
}

// Packs a rounded magnitude into a double's or single's bits.
std::uint64_t PackNarrow(const Format& format, bool negative,
                         const Rounded& r) {
  const int fraction_bits = format.precision - 1;
  const int exponent_bits = format.precision == 53 ? 11 : 8;
  const int bias = format.max_exponent;
  const std::uint64_t sign =
      negative ? 1ULL << (fraction_bits + exponent_bits) : 0;
  const std::uint64_t all_ones = (1ULL << exponent_bits) - 1;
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

// A double's or single's bits as an extended value, exact.
Extended Widen(const Format& format, std::uint64_t bits, unsigned& flags) {
  const int fraction_bits = format.precision - 1;
  const int exponent_bits = format.precision == 53 ? 11 : 8;
  const int bias = format.max_exponent;
  const bool negative = (bits >> (fraction_bits + exponent_bits)) != 0;
  const std::uint64_t all_ones = (1ULL << exponent_bits) - 1;
  const std::uint64_t field = (bits >> fraction_bits) & all_ones;
  const std::uint64_t fraction = bits & ((1ULL << fraction_bits) - 1);
  const std::uint16_t sign = negative ? 0x8000 : 0;
  const int to_top = 63 - fraction_bits;
  if (field == all_ones) {
    if (fraction == 0) return Infinity(negative);
    Extended nan =
        Extended::FromBits(sign | 0x7FFF, kIntegerBit | (fraction << to_top));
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
  const int exponent_bits = format.precision == 53 ? 11 : 8;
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
  const Finite fa = Unpack(a);
  const Finite fb = Unpack(b);
  std::uint64_t high = 0, low = 0;
  MultiplyWhole(fa.significand, fb.significand, high, low);
  int exponent = fa.exponent + fb.exponent + 64;
  if ((high >> 63) == 0) {
    high = (high << 1) | (low >> 63);
    low <<= 1;
    --exponent;
  }
  return RoundAndPack(negative, high, low, exponent, flags);
}

bool Extended::ExactProduct(Extended a, Extended b, Extended& head,
                            Extended& tail) {
  // Far from both ends of the range, so that neither part is subnormal.
  constexpr int kMargin = 256;
  const int fa = a.exponent_field(), fb = b.exponent_field();
  if (fa == 0 || fb == 0 || fa == kMaxField || fb == kMaxField) return false;
  const int field = fa + fb - kBias;
  if (field < kMargin || field > kMaxField - kMargin) return false;
  const bool negative = a.negative() != b.negative();
  const Finite ua = Unpack(a);
  const Finite ub = Unpack(b);
  std::uint64_t high = 0, low = 0;
  MultiplyWhole(ua.significand, ub.significand, high, low);
  int exponent = ua.exponent + ub.exponent + 64;
  if ((high >> 63) == 0) {
    high = (high << 1) | (low >> 63);
    low <<= 1;
    --exponent;
  }
  unsigned flags = 0;
  head = RoundAndPack(negative, high, low, exponent, flags);
  // The rest below the head's last place: the low word, or, when the head
  // was rounded up, its complement with the other sign.
  if (low == 0) {
    tail = Zero(false);
    return true;
  }
  const bool up = head.significand() != high;
  const Extended rest =
      Scale(FromUint64(up ? 0 - low : low), exponent - 64, flags);
  tail = (negative != up) ? -rest : rest;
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
  // The whole part and what lies below it: half, and anything under that.
  std::uint64_t whole = 0;
  bool half = false;
  bool below = false;
  const int fraction_bits = -f.exponent;
  if (fraction_bits < 64) {
    whole = f.significand >> fraction_bits;
    half = ((f.significand >> (fraction_bits - 1)) & 1) != 0;
    below = (f.significand & ((1ULL << (fraction_bits - 1)) - 1)) != 0;
  } else if (fraction_bits == 64) {
    half = true;
    below = (f.significand << 1) != 0;
  } else {
    below = true;
  }
  const bool inexact = half || below;
  bool up = false;
  switch (rounding) {
    case Rounding::kNearest:
      up = RoundsUp(half, below, (whole & 1) != 0);
      break;
    case Rounding::kDown:
      up = inexact && f.negative;
      break;
    case Rounding::kUp:
      up = inexact && !f.negative;
      break;
    case Rounding::kTowardZero:
      break;
  }
  if (inexact) flags |= kExtendedInexact;
  whole += up ? 1 : 0;
  if (whole == 0) return Zero(f.negative);
  const Extended magnitude = FromUint64(whole);
  return f.negative ? -magnitude : magnitude;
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
  return FromBits(
      static_cast<std::uint16_t>((f.negative ? 0x8000 : 0) | (kBias - 1)),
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
