#include "services/elementary_functions.h"

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "services/elementary_constants.h"
#include "services/wide_integer.h"

namespace zambrik {
namespace {

// Words of 2/pi that the reduction multiplies by, N = 6: with a 64-bit m
// and e <= -32, the product is then known to 2^(32 - 64 N) = 2^-352 of a
// quarter turn. The fraction's leading 128 bits are taken from its top 256,
// so they are whole for any remainder above 2^-128 of a quarter turn; the
// closest a number of the extended format up to 2^31 comes to a multiple of
// pi/2 is expected near 2^-95, by the count of such numbers, and for doubles
// it is far larger.
constexpr std::size_t kReductionWords = std::size(kTwoOverPiBits);

// How many leading coefficients of each series keep their tails. A term
// below 2^-18 of the result can be rounded to 64 bits and still leave the
// error below 2^-82 of the result, a small fraction of its last unit; the
// terms before it need their 128 bits. With |r| <= pi/4 (z <= 0.62):
//   sine: r^9/9! is below 2^-21 of sin r, so the coefficients up to 1/7!;
//   cosine: r^10/10! is below 2^-24 of cos r, so up to 1/8!;
// the logarithm is held to more, since t (up to 2^15) needs it to about
//   2^-96: with |s| < 0.172 (s^2 < 0.0295), s^14/15 is below 2^-39 of its
//   series and leaves 2^-103, so up to 1/13;
// with |g| <= 0.347 in the exponential: g^7/7! is below 2^-22, so up to 1/6!;
// with |u| <= 1/16 in the arctangent: u^6/7 is below 2^-26, so up to 1/5.
constexpr std::size_t kSineExactTerms = 3;
constexpr std::size_t kCosineExactTerms = 4;
constexpr std::size_t kAtanhExactTerms = 6;
constexpr std::size_t kExpExactTerms = 5;
constexpr std::size_t kArcTangentExactTerms = 2;

// Below this no reduction is needed: the remainder is the argument itself.
constexpr Extended kReductionStart = kQuarterPi.head;

// The plain extended value of the polynomial in z with the given
// coefficients, by Horner's rule; only for the series' small trailing terms,
// whose rounding errors stay far below the result's last place.
Extended PlainHorner(const DoubleExtended* first, const DoubleExtended* last,
                     Extended z) {
  Extended sum = 0;
  while (last != first) {
    --last;
    sum = sum * z + last->head;
  }
  return sum;
}

// 1 + z * (c[0] + z * (c[1] + ...)): the coefficients from `split` on in
// plain extended arithmetic, those before it, and every step after them, in
// double-extended arithmetic.
DoubleExtended SeriesInZ(const DoubleExtended* coefficients, std::size_t count,
                         std::size_t split, DoubleExtended z) {
  const Extended tail =
      PlainHorner(coefficients + split, coefficients + count, z.head);
  DoubleExtended sum = {tail, Extended()};
  for (std::size_t i = split; i-- > 0;) {
    sum = Add(coefficients[i], Multiply(z, sum));
  }
  return Add({1, Extended()}, Multiply(z, sum));
}

// sin r and cos r for |r| <= pi/4, as head and tail.
DoubleExtended SineKernel(DoubleExtended r) {
  const DoubleExtended z = Multiply(r, r);
  return Multiply(
      r, SeriesInZ(kSineSeries, std::size(kSineSeries), kSineExactTerms, z));
}

DoubleExtended CosineKernel(DoubleExtended r) {
  const DoubleExtended z = Multiply(r, r);
  return SeriesInZ(kCosineSeries, std::size(kCosineSeries), kCosineExactTerms,
                   z);
}

DoubleExtended Negated(DoubleExtended a) { return {-a.head, -a.tail}; }

// sin x (cosine false) or cos x (cosine true) of |x|.
DoubleExtended SineOrCosine(Extended magnitude, bool cosine) {
  const QuarterTurns turns = ReduceByHalfPi(magnitude);
  // cos x = sin(x + pi/2): one more quarter turn.
  const int quadrant = (turns.quadrant + (cosine ? 1 : 0)) & 3;
  switch (quadrant) {
    case 0:
      return SineKernel(turns.remainder);
    case 1:
      return CosineKernel(turns.remainder);
    case 2:
      return Negated(SineKernel(turns.remainder));
    default:
      return Negated(CosineKernel(turns.remainder));
  }
}

}  // namespace

QuarterTurns ReduceByHalfPi(Extended x) {
  if (x < kReductionStart) return {{x, Extended()}, 0};
  // 1. x = m * 2^e with a 64-bit whole number m; from pi/4 to 2^31, e runs
  //    from -64 to -32.
  int exponent = 0;
  const std::uint64_t m = x.Fraction(exponent).significand();
  const int e = exponent - 64;
  // 2. P = m * B, B the first 64 * N bits of 2/pi as a whole number, so
  //    x * 2/pi = P * 2^(e - 64 * N) but for a part below 2^(e + 64 - 64 * N).
  //    Word i of P is its i-th from the bottom; P has N + 1 words.
  std::uint64_t product[kReductionWords + 1] = {};
  std::uint64_t carry = 0;
  for (std::size_t i = kReductionWords; i-- > 0;) {
    // The word of B at 64 * (N - 1 - i) from the bottom.
    std::uint64_t high = 0, low = 0;
    MultiplyWhole(m, kTwoOverPiBits[i], high, low);
    low += carry;
    high += low < carry ? 1 : 0;
    product[kReductionWords - 1 - i] = low;
    carry = high;
  }
  product[kReductionWords] = carry;
  // 3. Shifted right by -e (32 to 64) bits, P has its binary point between
  //    words N - 1 and N: word N holds the whole part, whose lowest two bits
  //    are k modulo 4, and the words below hold the fraction. What the shift
  //    drops lies in the error of the cut 2/pi.
  const int shift = -e;
  for (std::size_t i = 0; i < kReductionWords; ++i) {
    product[i] = shift == 64
                     ? product[i + 1]
                     : (product[i] >> shift) | (product[i + 1] << (64 - shift));
  }
  product[kReductionWords] =
      shift == 64 ? 0 : product[kReductionWords] >> shift;
  int quadrant = static_cast<int>(product[kReductionWords] & 3);
  // 4. The fraction's top four words, 256 bits, known to far below their
  //    last. At a half or more, k is one more and the remainder negative:
  //    1 - fraction, in two's complement.
  constexpr int kFractionWords = 4;
  std::uint64_t words[kFractionWords];
  for (int i = 0; i < kFractionWords; ++i) {
    words[i] = product[kReductionWords - 1 - i];
  }
  const bool negative = (words[0] >> 63) != 0;
  if (negative) {
    quadrant = (quadrant + 1) & 3;
    bool borrow = true;
    for (int i = kFractionWords - 1; i >= 0; --i) {
      words[i] = ~words[i] + (borrow ? 1 : 0);
      borrow = borrow && words[i] == 0;
    }
  }
  // 5. The leading 128 bits of the fraction, from its first 1 on, as head
  //    and tail: each a 64-bit whole number, so converted exactly.
  int zeros = 0;
  while (zeros < 64 * (kFractionWords - 1) && words[0] == 0) {
    for (int i = 0; i + 1 < kFractionWords; ++i) words[i] = words[i + 1];
    words[kFractionWords - 1] = 0;
    zeros += 64;
  }
  if (words[0] == 0) return {{Extended(), Extended()}, quadrant};
  const int bit_zeros = LeadingZeros(words[0]);
  if (bit_zeros > 0) {
    words[0] = (words[0] << bit_zeros) | (words[1] >> (64 - bit_zeros));
    words[1] = (words[1] << bit_zeros) | (words[2] >> (64 - bit_zeros));
  }
  zeros += bit_zeros;
  unsigned flags = 0;
  const DoubleExtended turn_fraction = FastTwoSum(
      Extended::Scale(Extended::FromUint64(words[0]), -64 - zeros, flags),
      Extended::Scale(Extended::FromUint64(words[1]), -128 - zeros, flags));
  // 6. The remainder: the fraction of a quarter turn times pi/2.
  DoubleExtended remainder = Multiply(turn_fraction, kHalfPi);
  if (negative) remainder = Negated(remainder);
  return {remainder, quadrant};
}

Extended SineExtended(Extended x) {
  const DoubleExtended magnitude = SineOrCosine(x.Abs(), false);
  const Extended result = Rounded(magnitude);
  return x.negative() ? -result : result;
}

Extended CosineExtended(Extended x) {
  return Rounded(SineOrCosine(x.Abs(), true));
}

DoubleExtended Log2Parts(Extended x) {
  // 1. x = m * 2^e with m from sqrt(1/2) to sqrt(2), so log2 m lies within
  //    +-1/2 and a power of two has m = 1.
  constexpr Extended kSqrtHalf =
      Extended::Make(0xB504F333F9DE6484U, -64);  // below sqrt 1/2
  int e = 0;
  Extended m = x.Fraction(e);
  if (m < kSqrtHalf) {
    m = m * 2;
    --e;
  }
  if (m == 1) return {Extended(e), Extended()};
  // 2. ln m = 2 atanh(s) with s = (m - 1) / (m + 1), |s| < 0.1716:
  //    2 s (1 + s^2/3 + s^4/5 + ...). m - 1 is exact; m + 1 needs a tail.
  const DoubleExtended s = Divide({m - 1, Extended()}, TwoSum(m, 1));
  const DoubleExtended s_squared = Multiply(s, s);
  const DoubleExtended series = SeriesInZ(kAtanhSeries, std::size(kAtanhSeries),
                                          kAtanhExactTerms, s_squared);
  const DoubleExtended ln_m = Multiply(Multiply(s, series), Extended(2));
  // 3. log2 x = e + ln m / ln 2.
  return Add({Extended(e), Extended()}, Multiply(ln_m, kInverseLn2));
}

Extended Exp2Extended(DoubleExtended f) {
  if (f.head == 0 && f.tail == 0) return 1;
  // 2^f = e^g with g = f ln 2, |g| <= 0.347: 1 + g + g^2/2! + ..., written
  // as 1 + g * (1 + g * (1/2! + g * (1/3! + ...))).
  const DoubleExtended g = Multiply(f, kLn2);
  const DoubleExtended rest =
      SeriesInZ(kExpSeries, std::size(kExpSeries), kExpExactTerms, g);
  return Rounded(Add({1, Extended()}, Multiply(g, rest)));
}

Extended ArcTangentExtended(Extended x) {
  if (x == 0 || x.IsNaN()) return x;
  if (x.IsInfinite()) return x.negative() ? -kHalfPi.head : kHalfPi.head;
  // 1. |x| > 1: arctan |x| = pi/2 - arctan(1 / |x|).
  const Extended magnitude = x.Abs();
  const bool inverted = magnitude > 1;
  DoubleExtended v = {magnitude, Extended()};
  if (inverted) v = Divide({1, Extended()}, v);
  // 2. v from 0 to 1, c = j/8 the nearest eighth: arctan v = arctan c +
  //    arctan u with u = (v - c) / (1 + v c), |u| <= 1/16. v - c is exact in
  //    its head (c is within a factor of two of v, or 0).
  unsigned flags = 0;
  const Extended j =
      Extended::RoundToWhole(v.head * 8, Rounding::kNearest, flags);
  const Extended c = j / 8;
  const DoubleExtended u =
      Divide(TwoSum(v.head - c, v.tail), Add({1, Extended()}, Multiply(v, c)));
  // 3. arctan u = u (1 - u^2/3 + u^4/5 - ...).
  const DoubleExtended series =
      SeriesInZ(kArcTangentSeries, std::size(kArcTangentSeries),
                kArcTangentExactTerms, Multiply(u, u));
  DoubleExtended angle =
      Add(kArcTangentOfEighths[j.ToInt32(Rounding::kNearest, flags)],
          Multiply(u, series));
  if (inverted) angle = Add(kHalfPi, Negated(angle));
  const Extended result = Rounded(angle);
  return x.negative() ? -result : result;
}

}  // namespace zambrik
