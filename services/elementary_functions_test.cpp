#include "services/elementary_functions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "services/double_extended.h"
#include "services/elementary_cases.h"
#include "services/extended_testing.h"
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

// The generated table (scripts/elementary_tables.py): every stored double is
// the exact value rounded to the extended format and then to a double. The
// hard cases are said there: arguments next to multiples of pi/2, where the
// reduction cancels up to 60 bits; t near +-1000 in Power, where a t held in
// 64 bits would be off by 2^-54 of the result.
TEST(ElementaryFunctions, ExactlyRoundedTable) {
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
  const DoubleExtended sum = TwoSum(0x1p-70_x, 1);
  EXPECT_EQ(sum.head, 1);
  EXPECT_EQ(sum.tail, 0x1p-70_x);
  // (1 + 2^-63)^2 = 1 + 2^-62 + 2^-126: the last term needs the tail.
  const DoubleExtended square = TwoProduct(1 + 0x1p-63_x, 1 + 0x1p-63_x);
  EXPECT_EQ(square.head, 1 + 0x1p-62_x);
  EXPECT_EQ(square.tail, 0x1p-126_x);
  // The largest significand's halves: each product of halves exact.
  const Extended all_ones = 0x1.fffffffffffffffep0_x;
  const DoubleExtended halves = Split(all_ones);
  EXPECT_EQ(halves.head + halves.tail, all_ones);
  const DoubleExtended p = TwoProduct(all_ones, all_ones);
  // (2 - 2^-63)^2 = 4 - 2^-61 + 2^-126.
  EXPECT_EQ(p.head, 4 - 0x1p-61_x);
  EXPECT_EQ(p.tail, 0x1p-126_x);
}

// TwoProduct takes the whole product of the significands where it can; it
// must give Dekker's head and tail, bit for bit, on any operands: seeded
// ones of every sign and significand, from 2^-8000 to 2^8000, with short
// significands among them (exact products, zero tails).
TEST(DoubleExtended, WholeProductEqualsDekkers) {
  std::uint64_t state = 20261226;
  auto next = [&state] {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15U);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9U;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBU;
    return z ^ (z >> 31);
  };
  auto draw = [&next] {
    std::uint64_t significand = next() | (1ULL << 63);
    if (next() % 4 == 0) significand &= ~0ULL << (next() % 64);
    const int field = Extended::kBias + static_cast<int>(next() % 16001) - 8000;
    const std::uint16_t sign = (next() & 1) != 0 ? 0x8000 : 0;
    return Extended::FromBits(static_cast<std::uint16_t>(sign | field),
                              significand);
  };
  for (int i = 0; i < 100000; ++i) {
    const Extended a = draw();
    const Extended b = draw();
    SCOPED_TRACE(testing::Message() << a << " " << b);
    const DoubleExtended x = Split(a);
    const DoubleExtended y = Split(b);
    const Extended product = a * b;
    const Extended error =
        ((x.head * y.head - product) + x.head * y.tail + x.tail * y.head) +
        x.tail * y.tail;
    const DoubleExtended ours = TwoProduct(a, b);
    ASSERT_EQ(ours.head.sign_exponent(), product.sign_exponent());
    ASSERT_EQ(ours.head.significand(), product.significand());
    // A zero tail may differ in its sign only.
    ASSERT_EQ(ours.tail, error);
    if (!error.IsZero()) {
      ASSERT_EQ(ours.tail.sign_exponent(), error.sign_exponent());
      ASSERT_EQ(ours.tail.significand(), error.significand());
    }
  }
}

TEST(DoubleExtended, DivisionKeepsTheRemainder) {
  // 1/3 to 128 bits: three times it is 1 but for far below 2^-120.
  const DoubleExtended third = Divide({1, 0}, {3, 0});
  const DoubleExtended one = Multiply(third, 3.0_x);
  EXPECT_LT(((one.head - 1) + one.tail).Abs(), 0x1p-120_x);
  EXPECT_NE(third.tail, 0);
}

// The remainders as mpmath gives them, head and tail each rounded to the
// extended format: the reduction's head is exact, and its tail off by a few
// units of 2^-128 of the remainder at most, whatever cancelled.
TEST(ElementaryFunctions, ReductionIsExact) {
  const struct {
    Extended x;
    int quadrant;
    DoubleExtended remainder;
  } kCases[] = {
      {0.5_x, 0, {0.5_x, 0}},
      // 1 - pi/2: the remainder's tail is pi/2's own, negated.
      {1, 1, {-0x921FB54442D1846Ap-64_x, 0xECE675D1FC8F8CBBp-129_x}},
      {3, 2, {-0x90FDAA22168C234Cp-66_x, -0x98CC51701B839A25p-131_x}},
      // 355 = 113 pi + 3.0e-5: 226 quarter turns, 226 = 2 modulo 4, and 15
      // bits of 355 cancel.
      {355, 2, {0xFCDE81848D6A48DDp-79_x, 0xD83DAE8F59CBF71Cp-151_x}},
      // 2^31 = 1367130551 pi/2 + 0.24: the largest k.
      {0x1p31_x, 3, {0xF5E135CAFF0A753Fp-66_x, 0xD18A4C99B483D84Ep-132_x}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.x);
    const QuarterTurns turns = ReduceByHalfPi(c.x);
    EXPECT_EQ(turns.quadrant, c.quadrant);
    EXPECT_EQ(turns.remainder.head, c.remainder.head);
    EXPECT_LE((turns.remainder.tail - c.remainder.tail).Abs(),
              c.remainder.head.Abs() * 0x1p-124_x);
  }
}

TEST(ElementaryFunctions, PowersOfTwoHaveExactLogarithms) {
  for (int k = -16445; k <= 16383; k += 7) {
    SCOPED_TRACE(k);
    const DoubleExtended log2 = Log2Parts(PowerOfTwo(k));
    ASSERT_EQ(log2.head, k);
    ASSERT_EQ(log2.tail, 0);
  }
  EXPECT_EQ(Exp2Extended({0, 0}), 1);
}

// log2 10 and 2^(1/2) as mpmath gives them, rounded to the extended format.
// A t of 64 bits near 1000 would be up to 2^-54 off: log2 needs its tail.
TEST(ElementaryFunctions, LogarithmAndExponentialTo128Bits) {
  const DoubleExtended log2_ten = Log2Parts(10);
  EXPECT_EQ(log2_ten.head, 0xD49A784BCD1B8AFEp-62_x);
  // The tail to 2^-110 of the value: far more than a t up to 2^15 needs.
  EXPECT_LE((log2_ten.tail - 0x9257EDFE9B5FB69Ap-127_x).Abs(), 4 * 0x1p-110_x);
  EXPECT_EQ(Exp2Extended({0.5_x, 0}), 0xB504F333F9DE6484p-63_x);
  EXPECT_EQ(Exp2Extended({-1, 0}), 0.5_x);
}

}  // namespace
}  // namespace zambrik
