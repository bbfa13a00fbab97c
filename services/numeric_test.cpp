#include "services/numeric.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "errors/error_code.h"
#include "errors/stop_testing.h"
#include "services/extended_testing.h"
#include "services/x87_control_testing.h"

namespace zambrik {
namespace {

constexpr std::optional<ErrorCode> kOverflow = ErrorCode::kOverflow;
constexpr std::optional<ErrorCode> kDivisionByZero = ErrorCode::kDivisionByZero;
constexpr std::optional<ErrorCode> kIllegalFunctionCall =
    ErrorCode::kIllegalFunctionCall;
constexpr double kMaxDouble = std::numeric_limits<double>::max();
constexpr std::int32_t kMinInt32 = std::numeric_limits<std::int32_t>::min();

TEST(NumericRounding, ToInt32TiesGoToEven) {
  const struct {
    Extended x;
    std::int32_t expected;
  } kCases[] = {
      {0.5_x, 0},
      {1.5_x, 2},
      {2.5_x, 2},
      {3.5_x, 4},
      {-0.5_x, 0},
      {-1.5_x, -2},
      {-2.5_x, -2},
      {2.4999999_x, 2},
      // The tie at the low end goes to the even -2^31, inside the range.
      {-2147483648.5_x, kMinInt32},
      {2147483647.4_x, 2147483647},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(RoundToInt32(c.x), c.expected);
  }
}

TEST(NumericRounding, ToInt16Range) {
  EXPECT_EQ(RoundToInt16(32767.49_x), 32767);
  // The tie goes to the even -32768, which is in range.
  EXPECT_EQ(RoundToInt16(-32768.5_x), -32768);
  EXPECT_EQ(RoundToInt16(-3.5_x), -4);
}

TEST(NumericRounding, OutOfRangeAfterRoundingStops) {
  // Each lies within half a unit of the range; rounding takes it outside.
  const Extended kCases[] = {32767.5_x, -32768.51_x, 1e300_x};
  for (const Extended x : kCases) {
    SCOPED_TRACE(x);
    EXPECT_EQ(StopCodeOf([&] { RoundToInt16(x); }), kOverflow);
  }
  EXPECT_EQ(StopCodeOf([] { RoundToInt32(2147483647.5_x); }), kOverflow);
  EXPECT_EQ(StopCodeOf([] { RoundToInt32(-2147483648.51_x); }), kOverflow);
}

TEST(NumericRounding, RoundDownGoesTowardMinusInfinity) {
  const struct {
    Extended x;
    Extended expected;
  } kCases[] = {
      {2.7_x, 2},
      {-0.5_x, -1},
      {-2.5_x, -3},
      {5, 5},
      // Just below a whole number that is far above the 16-bit range.
      {2147483647.9_x, 2147483647},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(RoundDown(c.x), c.expected);
  }
}

TEST(NumericStoring, SingleKeeps24Bits) {
  const struct {
    Extended x;
    float expected;
  } kCases[] = {
      {16777215, 16777215.0F},
      // Halfway between 16777216 and 16777218: the tie goes to the even
      // significand, down here and up in the next case.
      {16777217, 16777216.0F},
      {16777219, 16777220.0F},
      {123456789, 123456792.0F},
      {2147483647, 2147483648.0F},
      // Rounded once from 64 bits: via a double it would first become the
      // tie 1 + 2^-24 and then go down to 1.
      {1.0_x + 0x1p-24_x + 0x1p-60_x, 1.0F + 0x1p-23F},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(StoreSingle(c.x), c.expected);
  }
}

TEST(NumericStoring, DoubleRangeEdges) {
  // Half a double unit above the largest double, less one extended unit,
  // still rounds down to it; the exact half is a tie that rounds up to 2^1024.
  EXPECT_EQ(StoreDouble(kMaxDouble + 0x1p970_x - 0x1p960_x), kMaxDouble);
  EXPECT_EQ(StopCodeOf([] { StoreDouble(kMaxDouble + 0x1p970_x); }), kOverflow);
  EXPECT_EQ(StopCodeOf([] { StoreDouble(-1e400_x); }), kOverflow);
  // Underflow is no error: subnormal, then zero.
  EXPECT_EQ(StoreDouble(0x1p-1074_x),
            std::numeric_limits<double>::denorm_min());
  EXPECT_EQ(StoreDouble(1e-400_x), 0.0);
}

TEST(NumericArithmetic, Results) {
  EXPECT_EQ(Subtract(-3, -2), -1.0);
  EXPECT_EQ(Add(3, 4), 7.0);
  EXPECT_EQ(Multiply(-3, 2), -6.0);
  EXPECT_EQ(Divide(7, 2), 3.5);
  // The exact sum 1 + 2^-53 + 2^-105 lies above the halfway point between 1
  // and the next double, but in extended precision it becomes that halfway
  // point, which the double then breaks to even: 1, not 1 + 2^-52.
  EXPECT_EQ(Add(1, 0x1.0000000000001p-53), 1.0);
}

TEST(NumericArithmetic, UnderflowIsNoError) {
  EXPECT_EQ(Multiply(1e-308, 1e-308), 0.0);
  EXPECT_EQ(Divide(0x1p-1022, 4), 0x1p-1024);
}

TEST(NumericArithmetic, Faults) {
  EXPECT_EQ(StopCodeOf([] { Divide(1, 0); }), kDivisionByZero);
  EXPECT_EQ(StopCodeOf([] { Divide(-1, -0.0); }), kDivisionByZero);
  // No value at all (an invalid operation), not a division by zero.
  EXPECT_EQ(StopCodeOf([] { Divide(0, 0); }), kOverflow);
  EXPECT_EQ(StopCodeOf([] { Multiply(1e308, 10); }), kOverflow);
  EXPECT_EQ(StopCodeOf([] { Add(kMaxDouble, kMaxDouble); }), kOverflow);
  EXPECT_EQ(StopCodeOf([] { Subtract(-kMaxDouble, kMaxDouble); }), kOverflow);
  // Overflows only when the quotient is stored as a double.
  EXPECT_EQ(StopCodeOf([] { Divide(1e300, 1e-300); }), kOverflow);
}

TEST(NumericArithmetic, FlagsLeftFromEarlierWorkDoNotStop) {
#if !defined(FE_DIVBYZERO)
  GTEST_SKIP() << "no floating-point status flags here (WebAssembly has none)";
#else
  std::feraiseexcept(FE_DIVBYZERO | FE_OVERFLOW | FE_INVALID);
  EXPECT_EQ(StopCodeOf([] { EXPECT_EQ(Add(3, 4), 7.0); }), std::nullopt);
  std::feraiseexcept(FE_OVERFLOW);
  EXPECT_EQ(StopCodeOf([] { EXPECT_EQ(StoreDouble(1), 1.0); }), std::nullopt);
  std::feclearexcept(FE_ALL_EXCEPT);
#endif
}

TEST(NumericInteger, QuotientTruncatesRemainderFollowsDividend) {
  const struct {
    std::int32_t a, b, quotient, remainder;
  } kCases[] = {
      {7, 2, 3, 1},
      {-7, 2, -3, -1},
      {7, -2, -3, 1},
      {7, 3, 2, 1},
      {-7, 3, -2, -1},
      {7, -3, -2, 1},
      {-7, -3, 2, -1},
      // The true quotient 2^31 wraps around; in C++ both would be undefined.
      {kMinInt32, -1, kMinInt32, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.a << ", " << c.b);
    EXPECT_EQ(Quotient32(c.a, c.b), c.quotient);
    EXPECT_EQ(Remainder32(c.a, c.b), c.remainder);
  }
}

TEST(NumericInteger, DivisorZeroStops) {
  EXPECT_EQ(StopCodeOf([] { Quotient32(5, 0); }), kDivisionByZero);
  EXPECT_EQ(StopCodeOf([] { Remainder32(5, 0); }), kDivisionByZero);
}

TEST(NumericPower, Results) {
  const struct {
    Extended base, exponent;
    double expected;
  } kCases[] = {
      // The zero exponent wins over every base.
      {0, 0, 1},
      {-3, 0, 1},
      {0, 2, 0},
      {-2, 3, -8},
      {-2, 2, 4},
      {-2, -1, -0.5},
      {2, 10, 1024},
      {16, 7, 268435456},
      {2, -3, 0.125},
      {10, 2, 100},
      {3, 4, 81},
      // t = 0.5, whose nearest whole number is the even 0: all of it is f.
      {2, 0.5, 1.4142135623730951},
      // The largest double below 2^64 is whole and even.
      {-1, 0x1p64_x - 2048, 1},
      // Whole and odd, but beyond any 64-bit integer the sign test could
      // convert it to.
      {-1, 0x1p64_x - 1, -1},
      // Far below the double range: t passes, the stored result is 0.
      {10, -400, 0},
      {2, -40000, 0},
      {2, -32767.5_x, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.base << " ^ " << c.exponent);
    EXPECT_EQ(StoreDouble(Power(c.base, c.exponent)), c.expected);
  }
}

TEST(NumericPower, WholePowersOfTwoAndSixteenAreExact) {
  for (int k = -16382; k <= 16383; ++k) {
    SCOPED_TRACE(k);
    ASSERT_EQ(Power(2, k), PowerOfTwo(k));
  }
  for (int k = -4095; k <= 4095; ++k) {
    SCOPED_TRACE(k);
    ASSERT_EQ(Power(16, k), PowerOfTwo(4 * k));
  }
}

TEST(NumericPower, Faults) {
  EXPECT_EQ(StopCodeOf([] { Power(0, -1); }), kIllegalFunctionCall);
  EXPECT_EQ(StopCodeOf([] { Power(-2, 0.5); }), kIllegalFunctionCall);
  EXPECT_EQ(StopCodeOf([] { Power(-8, 1.0_x / 3); }), kIllegalFunctionCall);
  // Whole and even, but 2^64 is the first magnitude refused.
  EXPECT_EQ(StopCodeOf([] { Power(-1, 0x1p64_x); }), kIllegalFunctionCall);
  EXPECT_EQ(StopCodeOf([] { Power(2, 40000); }), kOverflow);
  // The first t refused.
  EXPECT_EQ(StopCodeOf([] { Power(2, 32767.5_x); }), kOverflow);
  // t passes, but 2^16384 is beyond the extended range.
  EXPECT_EQ(StopCodeOf([] { Power(2, 16384); }), kOverflow);
  // t is only about 1329: the overflow comes when the result is stored.
  Extended ten_to_400 = 0;
  EXPECT_EQ(StopCodeOf([&] { ten_to_400 = Power(10, 400); }), std::nullopt);
  EXPECT_EQ(StopCodeOf([&] { StoreDouble(ten_to_400); }), kOverflow);
}

TEST(NumericFunctions, SquareRoot) {
  EXPECT_EQ(SquareRoot(16), 4);
  EXPECT_EQ(StoreDouble(SquareRoot(2)), 1.4142135623730951);
  EXPECT_TRUE(SquareRoot(-0.0_x).negative());
  EXPECT_EQ(SquareRoot(-0.0_x), 0);
  EXPECT_EQ(StopCodeOf([] { SquareRoot(-1); }), kIllegalFunctionCall);
  EXPECT_EQ(StopCodeOf([] { SquareRoot(-0x1p-16445_x); }),
            kIllegalFunctionCall);
}

TEST(NumericFunctions, SineAndCosine) {
  EXPECT_EQ(Sine(0), 0);
  EXPECT_TRUE(Sine(-0.0_x).negative());
  EXPECT_EQ(Cosine(0), 1);
  EXPECT_EQ(Cosine(-0.0_x), 1);
  EXPECT_DOUBLE_EQ(StoreDouble(Cosine(3)), -0.98999249660044545727);
  EXPECT_DOUBLE_EQ(StoreDouble(Sine(1)), 0.84147098480789650665);
  EXPECT_EQ(Sine(-1), -Sine(1));
  EXPECT_EQ(Cosine(-3), Cosine(3));
  // The limit itself is still computed.
  EXPECT_EQ(StopCodeOf([] { EXPECT_LE(Sine(0x1p31_x).Abs(), 1); }),
            std::nullopt);
  EXPECT_EQ(StopCodeOf([] { Sine(2147483649.0_x); }), kIllegalFunctionCall);
  EXPECT_EQ(StopCodeOf([] { Cosine(-2147483649.0_x); }), kIllegalFunctionCall);
}

TEST(NumericFunctions, ArcTangent) {
  // 1 and 4 as singles, the product stored as a double: the double nearest
  // to pi.
  EXPECT_EQ(StoreDouble(4.0F * ArcTangent(1.0F)), 3.141592653589793);
  EXPECT_TRUE(ArcTangent(-0.0_x).negative());
  EXPECT_EQ(ArcTangent(-1), -ArcTangent(1));
  EXPECT_DOUBLE_EQ(StoreDouble(ArcTangent(1e300_x)), 1.5707963267948966);
  // The limits themselves: pi/2 rounded to the extended format.
  EXPECT_EQ(ArcTangent(Extended(std::numeric_limits<double>::infinity())),
            0xC90FDAA22168C235p-63_x);
  EXPECT_EQ(ArcTangent(-Extended(std::numeric_limits<double>::infinity())),
            -0xC90FDAA22168C235p-63_x);
}

// The control words a system's start-up may leave: 53-bit precision (as
// Windows starts its programs), rounding toward zero or down, an unmasked
// exception. The rules compute in their own type, so whatever stood, the
// results are those of 64 bits rounded to nearest, and the word stays as it
// was.
TEST(NumericFloatingPointUnit, NoControlWordChangesAResult) {
  if (!kHasX87ControlWord) GTEST_SKIP() << "no x87 unit";
  // 1 + 2^-53 + 2^-105 in 53-bit precision rounds straight up to 1 + 2^-52;
  // in 64 bits it becomes the tie 1 + 2^-53, which the double breaks to 1.
  const double kAbove = 0x1.0000000000001p-53;
  const std::uint16_t kLeftByStartUp[] = {0x027F, 0x0F7F, 0x077F, 0x037E};
  for (const std::uint16_t left : kLeftByStartUp) {
    SCOPED_TRACE(left);
    SetX87ControlWord(left);
    ASSERT_EQ(X87ControlWord(), left);
    const double sum = Add(1, kAbove);
    // Rounding toward zero would cut 1/10 short in its last bit.
    const double tenth = Divide(1, 10);
    // Sine's double-extended steps need the 64 bits too: 355 is one of the
    // table's hard cases.
    const double sine = StoreDouble(Sine(355));
    const std::uint16_t after = X87ControlWord();
    SetX87ControlWord(kX87DefaultControlWord);
    EXPECT_EQ(after, left);
    EXPECT_EQ(sum, 1.0);
    EXPECT_EQ(tenth, 0x1.999999999999ap-4);
    EXPECT_EQ(sine, -0x1.f9bd0307d1de3p-16);
  }
}

}  // namespace
}  // namespace zambrik
