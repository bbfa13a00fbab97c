#include "services/elementary_functions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "services/double_extended.h"
#include "services/elementary_cases.h"
#include "services/numeric.h"

namespace zambrik {
namespace {

std::uint64_t BitsOf(double x) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &x, sizeof bits);
  return bits;
}

double Computed(const ElementaryCase& c) {
  switch (c.function) {
    case ElementaryFunction::kSine:
      return StoreDouble(Sine(c.a));
    case ElementaryFunction::kCosine:
      return StoreDouble(Cosine(c.a));
    case ElementaryFunction::kPower:
      return StoreDouble(Power(c.a, c.b));
    case ElementaryFunction::kArcTangent:
      return StoreDouble(ArcTangent(c.a));
    case ElementaryFunction::kPi:
      return StoreDouble(4.0F * ArcTangent(1.0F));
  }
  return 0;
}

// The generated table (services/elementary_tables.py): every stored double is
// the exact value rounded to the extended format and then to a double. The
// hard cases are said there: arguments next to multiples of pi/2, where the
// reduction cancels up to 60 bits; t near +-1000 in Power, where a t held in
// 64 bits would be off by 2^-54 of the result.
TEST(ElementaryFunctions, ExactlyRoundedTable) {
  StartFloatingPointUnit();
  for (const ElementaryCase& c : kElementaryCases) {
    SCOPED_TRACE(testing::Message()
                 << static_cast<int>(c.function) << " " << std::hexfloat << c.a
                 << " " << c.b << (c.command ? " " : "")
                 << (c.command ? c.command : ""));
    EXPECT_EQ(BitsOf(Computed(c)), BitsOf(c.expected))
        << std::hexfloat << Computed(c) << " != " << c.expected;
  }
}

TEST(DoubleExtended, ErrorFreeTransformationsAreExact) {
  // The rounding error of each operation is its tail, exactly.
  const DoubleExtended sum = TwoSum(0x1p-70L, 1);
  EXPECT_EQ(sum.head, 1);
  EXPECT_EQ(sum.tail, 0x1p-70L);
  // (1 + 2^-63)^2 = 1 + 2^-62 + 2^-126: the last term needs the tail.
  const DoubleExtended square = TwoProduct(1 + 0x1p-63L, 1 + 0x1p-63L);
  EXPECT_EQ(square.head, 1 + 0x1p-62L);
  EXPECT_EQ(square.tail, 0x1p-126L);
  // The largest significand's halves: each product of halves exact.
  const long double all_ones = 0x1.fffffffffffffffep0L;
  const DoubleExtended halves = Split(all_ones);
  EXPECT_EQ(halves.head + halves.tail, all_ones);
  const DoubleExtended p = TwoProduct(all_ones, all_ones);
  // (2 - 2^-63)^2 = 4 - 2^-61 + 2^-126.
  EXPECT_EQ(p.head, 4 - 0x1p-61L);
  EXPECT_EQ(p.tail, 0x1p-126L);
}

TEST(DoubleExtended, DivisionKeepsTheRemainder) {
  // 1/3 to 128 bits: three times it is 1 but for far below 2^-120.
  const DoubleExtended third = Divide({1, 0}, {3, 0});
  const DoubleExtended one = Multiply(third, 3.0L);
  EXPECT_LT(std::fabs((one.head - 1) + one.tail), 0x1p-120L);
  EXPECT_NE(third.tail, 0);
}

// The remainders as mpmath gives them, head and tail each rounded to the
// extended format: the reduction's head is exact, and its tail off by a few
// units of 2^-128 of the remainder at most, whatever cancelled.
TEST(ElementaryFunctions, ReductionIsExact) {
  const struct {
    long double x;
    int quadrant;
    DoubleExtended remainder;
  } kCases[] = {
      {0.5L, 0, {0.5L, 0}},
      // 1 - pi/2: the remainder's tail is pi/2's own, negated.
      {1, 1, {-0x921FB54442D1846Ap-64L, 0xECE675D1FC8F8CBBp-129L}},
      {3, 2, {-0x90FDAA22168C234Cp-66L, -0x98CC51701B839A25p-131L}},
      // 355 = 113 pi + 3.0e-5: 226 quarter turns, 226 = 2 modulo 4, and 15
      // bits of 355 cancel.
      {355, 2, {0xFCDE81848D6A48DDp-79L, 0xD83DAE8F59CBF71Cp-151L}},
      // 2^31 = 1367130551 pi/2 + 0.24: the largest k.
      {0x1p31L, 3, {0xF5E135CAFF0A753Fp-66L, 0xD18A4C99B483D84Ep-132L}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(static_cast<double>(c.x));
    const QuarterTurns turns = ReduceByHalfPi(c.x);
    EXPECT_EQ(turns.quadrant, c.quadrant);
    EXPECT_EQ(turns.remainder.head, c.remainder.head);
    EXPECT_LE(std::fabs(turns.remainder.tail - c.remainder.tail),
              std::fabs(c.remainder.head) * 0x1p-124L);
  }
}

TEST(ElementaryFunctions, PowersOfTwoHaveExactLogarithms) {
  for (int k = -16445; k <= 16383; k += 7) {
    SCOPED_TRACE(k);
    const DoubleExtended log2 = Log2Parts(std::ldexp(1.0L, k));
    ASSERT_EQ(log2.head, k);
    ASSERT_EQ(log2.tail, 0);
  }
  EXPECT_EQ(Exp2Extended({0, 0}), 1);
}

// log2 10 and 2^(1/2) as mpmath gives them, rounded to the extended format.
// A t of 64 bits near 1000 would be up to 2^-54 off: log2 needs its tail.
TEST(ElementaryFunctions, LogarithmAndExponentialTo128Bits) {
  const DoubleExtended log2_ten = Log2Parts(10);
  EXPECT_EQ(log2_ten.head, 0xD49A784BCD1B8AFEp-62L);
  // The tail to 2^-110 of the value: far more than a t up to 2^15 needs.
  EXPECT_LE(std::fabs(log2_ten.tail - 0x9257EDFE9B5FB69Ap-127L), 4 * 0x1p-110L);
  EXPECT_EQ(Exp2Extended({0.5L, 0}), 0xB504F333F9DE6484p-63L);
  EXPECT_EQ(Exp2Extended({-1, 0}), 0.5L);
}

}  // namespace
}  // namespace zambrik
