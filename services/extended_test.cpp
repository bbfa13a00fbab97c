#include "services/extended.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>

#include "services/extended_testing.h"

namespace zambrik {
namespace {

constexpr unsigned kNone = 0;
constexpr unsigned kInexact = kExtendedInexact;
constexpr unsigned kTinyInexact = kExtendedUnderflow | kExtendedInexact;

Extended Bits(std::uint16_t sign_exponent, std::uint64_t significand) {
  return Extended::FromBits(sign_exponent, significand);
}

// The smallest subnormal, 2^-16445, and the largest finite value.
const Extended kSmallest = Bits(0x0000, 1);
const Extended kLargest = Bits(0x7FFE, ~0ULL);
const Extended kInfinity = Bits(0x7FFF, 1ULL << 63);
const Extended kDefaultNaN = Bits(0xFFFF, 0xC000000000000000U);

void ExpectSame(Extended actual, Extended expected) {
  EXPECT_EQ(actual.sign_exponent(), expected.sign_exponent()) << actual;
  EXPECT_EQ(actual.significand(), expected.significand()) << actual;
}

std::uint64_t BitsOf(double x) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &x, sizeof bits);
  return bits;
}

// Each result and its flags, bit for bit; the cases are the x87 unit's own
// answers, worked out by its documented rules.
TEST(ExtendedArithmetic, RoundsAt64BitsToNearestEven) {
  enum Op { kAdd, kSubtract, kMultiply, kDivide };
  const struct {
    Op op;
    Extended a, b, expected;
    unsigned flags;
  } kCases[] = {
      // 1 + 2^-64 is a tie below, to the even 1; 1 + 3 * 2^-64 ties up.
      {kAdd, 1, 0x1p-64_x, 1, kInexact},
      {kAdd, 1, 0x3p-64_x, 1 + 0x1p-62_x, kInexact},
      // Just above the tie goes up.
      {kAdd, 1, 0x1p-64_x + 0x1p-100_x, 1 + 0x1p-63_x, kInexact},
      {kAdd, 3, 4, 7, kNone},
      // x - x is +0 in round to nearest; -0 + -0 is -0.
      {kSubtract, 0.1_x, 0.1_x, 0, kNone},
      {kAdd, -0.0_x, -0.0_x, -0.0_x, kNone},
      // Cancellation of every bit but the last.
      {kSubtract, 1 + 0x1p-63_x, 1, 0x1p-63_x, kNone},
      // (1 + 2^-63)^2 = 1 + 2^-62 + 2^-126 rounds to 1 + 2^-62.
      {kMultiply, 1 + 0x1p-63_x, 1 + 0x1p-63_x, 1 + 0x1p-62_x, kInexact},
      {kMultiply, -3, 2, -6, kNone},
      {kDivide, 1, 3, Bits(0x3FFD, 0xAAAAAAAAAAAAAAABU), kInexact},
      {kDivide, 7, 2, 3.5_x, kNone},
      // Past the largest value: an infinity and an overflow.
      {kMultiply, kLargest, 2, kInfinity, kExtendedOverflow | kInexact},
      {kAdd, kLargest, kLargest, kInfinity, kExtendedOverflow | kInexact},
      // Gradually below the smallest normal value; the exact subnormal is no
      // underflow, the inexact one is.
      {kMultiply, 0x1p-16382_x, 0.5_x, Bits(0, 1ULL << 62), kNone},
      {kMultiply, kSmallest, 0.5_x, 0, kTinyInexact | kExtendedDenormal},
      {kMultiply, kSmallest, 0.75_x, kSmallest,
       kTinyInexact | kExtendedDenormal},
      // Faults as values: x / 0, 0 / 0, inf - inf, 0 * inf.
      {kDivide, -1, 0, -kInfinity, kExtendedDivisionByZero},
      {kDivide, 0, 0, kDefaultNaN, kExtendedInvalid},
      {kSubtract, kInfinity, kInfinity, kDefaultNaN, kExtendedInvalid},
      {kMultiply, 0, kInfinity, kDefaultNaN, kExtendedInvalid},
      // A subnormal operand is flagged, and kept exactly.
      {kAdd, kSmallest, 0, kSmallest, kExtendedDenormal},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.op << " " << c.a << " " << c.b);
    unsigned flags = 0;
    Extended result;
    switch (c.op) {
      case kAdd:
        result = Extended::Add(c.a, c.b, flags);
        break;
      case kSubtract:
        result = Extended::Subtract(c.a, c.b, flags);
        break;
      case kMultiply:
        result = Extended::Multiply(c.a, c.b, flags);
        break;
      case kDivide:
        result = Extended::Divide(c.a, c.b, flags);
        break;
    }
    ExpectSame(result, c.expected);
    EXPECT_EQ(flags, c.flags);
  }
}

TEST(ExtendedArithmetic, SquareRootRemainderAndScale) {
  unsigned flags = 0;
  ExpectSame(Extended::SquareRoot(4, flags), 2);
  EXPECT_EQ(flags, kNone);
  ExpectSame(Extended::SquareRoot(2, flags), Bits(0x3FFF, 0xB504F333F9DE6484U));
  EXPECT_EQ(flags, kInexact);
  flags = 0;
  ExpectSame(Extended::SquareRoot(-0.0_x, flags), -0.0_x);
  ExpectSame(Extended::SquareRoot(-1, flags), kDefaultNaN);
  EXPECT_EQ(flags, kExtendedInvalid);
  // The remainder is exact and of the dividend's sign.
  flags = 0;
  ExpectSame(Extended::Remainder(-7, 2, flags), -1);
  ExpectSame(Extended::Remainder(0x1p63_x + 1, 2, flags), 1);
  ExpectSame(Extended::Remainder(6, 3, flags), 0);
  EXPECT_EQ(flags, kNone);
  ExpectSame(Extended::Scale(3, -2, flags), 0.75_x);
  ExpectSame(Extended::Scale(1, 16384, flags), kInfinity);
  EXPECT_EQ(flags, kExtendedOverflow | kInexact);
}

TEST(ExtendedRounding, ToWholeNumbersInEachMode) {
  const struct {
    Extended x;
    Extended nearest, down, up, toward_zero;
  } kCases[] = {
      {0.5_x, 0, 0, 1, 0},
      {1.5_x, 2, 1, 2, 1},
      {2.5_x, 2, 2, 3, 2},
      {-0.5_x, -0.0_x, -1, -0.0_x, -0.0_x},
      {-2.5_x, -2, -3, -2, -2},
      {2.7_x, 3, 2, 3, 2},
      {0x1p63_x + 2, 0x1p63_x + 2, 0x1p63_x + 2, 0x1p63_x + 2, 0x1p63_x + 2},
      {kSmallest, 0, 0, 1, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.x);
    unsigned flags = 0;
    ExpectSame(Extended::RoundToWhole(c.x, Rounding::kNearest, flags),
               c.nearest);
    ExpectSame(Extended::RoundToWhole(c.x, Rounding::kDown, flags), c.down);
    ExpectSame(Extended::RoundToWhole(c.x, Rounding::kUp, flags), c.up);
    ExpectSame(Extended::RoundToWhole(c.x, Rounding::kTowardZero, flags),
               c.toward_zero);
  }
}

TEST(ExtendedConversions, ToAndFromDoubleSingleAndIntegers) {
  unsigned flags = 0;
  // Ties to even at 53 and 24 bits, from one rounding of the 64 bits.
  EXPECT_EQ(Extended(1 + 0x1p-53_x).ToDouble(flags), 1.0);
  EXPECT_EQ((1 + 0x1p-53_x + 0x1p-63_x).ToDouble(flags), 1 + 0x1p-52);
  EXPECT_EQ((1 + 0x1p-24_x + 0x1p-60_x).ToSingle(flags), 1 + 0x1p-23F);
  EXPECT_EQ(flags, kInexact);
  // Into the double's subnormals, and below them.
  flags = 0;
  EXPECT_EQ((0x1p-1074_x).ToDouble(flags),
            std::numeric_limits<double>::denorm_min());
  EXPECT_EQ(flags, kNone);
  EXPECT_EQ(BitsOf(-(0x1p-1076_x).ToDouble(flags)), BitsOf(-0.0));
  EXPECT_EQ(flags, kTinyInexact);
  flags = 0;
  EXPECT_EQ((0x1p1024_x).ToDouble(flags),
            std::numeric_limits<double>::infinity());
  EXPECT_EQ(flags, kExtendedOverflow | kInexact);
  // Widening is exact: a subnormal double becomes a normal extended value.
  flags = 0;
  ExpectSame(
      Extended::FromDouble(std::numeric_limits<double>::denorm_min(), flags),
      0x1p-1074_x);
  EXPECT_EQ(flags, kExtendedDenormal);
  ExpectSame(Extended(16777217.0F), 16777216);
  // Whole numbers: ties to even, the lowest value for anything out of range.
  flags = 0;
  EXPECT_EQ((2.5_x).ToInt16(Rounding::kNearest, flags), 2);
  EXPECT_EQ((-32768.5_x).ToInt16(Rounding::kNearest, flags), -32768);
  EXPECT_EQ(flags, kInexact);
  EXPECT_EQ((32767.5_x).ToInt16(Rounding::kNearest, flags), -32768);
  EXPECT_EQ(flags, kExtendedInvalid | kInexact);
  flags = 0;
  EXPECT_EQ((2147483647.4_x).ToInt32(Rounding::kNearest, flags), 2147483647);
  EXPECT_EQ((-0x1p63_x).ToInt64(Rounding::kNearest, flags),
            std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ((0x1p63_x).ToInt64(Rounding::kNearest, flags),
            std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(flags, kExtendedInvalid | kInexact);
  ExpectSame(Extended::FromInt64(-5), -5);
  ExpectSame(Extended::FromUint64(~0ULL), Bits(0x403E, ~0ULL));
}

TEST(ExtendedComparison, OrdersExactlyWithNaNUnordered) {
  const Extended nan = kDefaultNaN;
  EXPECT_TRUE(Extended(0) == -0.0_x);
  EXPECT_FALSE(Extended(0) < -0.0_x);
  EXPECT_TRUE(-kInfinity < -kLargest);
  EXPECT_TRUE(kSmallest < 0x1p-16382_x);
  EXPECT_TRUE(Extended(-2) < -1);
  EXPECT_TRUE(1 + 0x1p-63_x > 1);
  EXPECT_FALSE(nan == nan);
  EXPECT_TRUE(nan != nan);
  EXPECT_FALSE(nan < 1 || nan > 1 || nan <= 1 || nan >= 1);
  int e = 0;
  ExpectSame(Extended(12).Fraction(e), 0.75_x);
  EXPECT_EQ(e, 4);
  ExpectSame(kSmallest.Fraction(e), 0.5_x);
  EXPECT_EQ(e, -16444);
}

}  // namespace
}  // namespace zambrik
