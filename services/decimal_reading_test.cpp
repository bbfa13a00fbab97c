#include "services/decimal_reading.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tests/seeded_random.h"

namespace zambrik {
namespace {

std::uint64_t BitsOf(double x) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &x, sizeof bits);
  return bits;
}

// The expected doubles are the correctly rounded ones, as bits.
TEST(DoubleOfDecimal, HardCases) {
  const struct {
    std::uint64_t mantissa;
    int power;
    std::uint64_t bits;
    const char* why;
  } kCases[] = {
      {533383945644379U, 7, 0x4472125E465BE36BU,
       "rounded first to 64 bits, then to 53, it goes one unit up"},
      {2467259286483853U, 8, 0x44CA1F850ACFDB21U, "the same, a square root's"},
      {9007199254740993U, 0, 0x4340000000000000U, "2^53 + 1: a tie, down"},
      {9007199254740995U, 0, 0x4340000000000002U, "2^53 + 3: a tie, up"},
      {100000000000000011U, -17, 0x3FF0000000000000U,
       "just below the midpoint of 1 and 1 + 2^-52"},
      {100000000000000012U, -17, 0x3FF0000000000001U, "just above it"},
      {1U, 23, 0x44B52D02C7E14AF6U, "10^23, close to a midpoint"},
      {3U, -1, 0x3FD3333333333333U, "0.3, a quotient"},
      {18446744073709551615U, 0, 0x43F0000000000000U,
       "the largest mantissa, up to 2^64"},
      {123456789012345678U, 27, 0x491624DB949EB59EU,
       "5^27, the largest power of five in a word"},
      {123456789012345678U, 28, 0x494BAE1279C66306U, "5^28, a big product"},
      {123456789012345678U, -27, 0x3DE0F7BFE5E2538BU,
       "over 5^27, one word's quotient"},
      {123456789012345678U, -28, 0x3DAB25FFD636EC12U,
       "over 5^28, a long division"},
      {7U, -28, 0x3A4BBAD7E6865416U, "a small mantissa, a long division"},
      {18446744073709551615U, -300, 0x05A56E1FC2F8F359U, "far down"},
      {17976931348623157U, 292, 0x7FEFFFFFFFFFFFFFU, "the largest double"},
      {179769313486231570U, 291, 0x7FEFFFFFFFFFFFFFU,
       "less than half a unit beyond it"},
      {17976931348623159U, 292, 0x7FF0000000000000U,
       "half a unit beyond it or more: an infinity"},
      {1U, 309, 0x7FF0000000000000U, "10^309"},
      {1U, 400, 0x7FF0000000000000U, "far beyond"},
      {22250738585072014U, -324, 0x0010000000000000U,
       "the smallest normal double"},
      {22250738585072012U, -324, 0x0010000000000000U,
       "up to it from the subnormals"},
      {22250738585072011U, -324, 0x000FFFFFFFFFFFFFU,
       "just below the midpoint: the largest subnormal"},
      {22250738585072009U, -324, 0x000FFFFFFFFFFFFFU, "the largest subnormal"},
      {123456789012345678U, -330, 0x00000005D165967AU,
       "a subnormal of 35 bits"},
      {49406564584124654U, -340, 0x0000000000000001U, "the smallest subnormal"},
      {24703282292062328U, -340, 0x0000000000000001U,
       "just above half of it: up"},
      {24703282292062327U, -340, 0x0000000000000000U,
       "just below half of it: zero"},
      {999999999999999999U, -343, 0x0000000000000000U, "far below"},
      {0U, 100, 0x0000000000000000U, "no digits"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message()
                 << c.mantissa << "e" << c.power << ": " << c.why);
    EXPECT_EQ(BitsOf(DoubleOfDecimal(c.mantissa, c.power)), c.bits);
  }
}

// Every double written with 17 significant digits (by the C library's
// printf, which is exact) reads back as itself: over seeded bit patterns,
// subnormals included, so over every power of ten the reading knows.
TEST(DoubleOfDecimal, SeventeenDigitsReadBackUnchanged) {
  SeededRandom random(20270103);
  int failures = 0;
  for (int i = 0; i < 20000 && failures < 10; ++i) {
    std::uint64_t bits = random.Next() & ~(1ULL << 63);
    if (i % 8 == 0) bits &= (1ULL << 52) - 1;  // a subnormal
    double x = 0;
    std::memcpy(&x, &bits, sizeof x);
    if (bits >= 0x7FF0000000000000U || x == 0) continue;
    char text[40];
    std::snprintf(text, sizeof text, "%.16e", x);
    // "d.dddddddddddddddde+XX": the 17 digits as a whole number, then the
    // power of ten of the last one.
    std::uint64_t mantissa = 0;
    char* p = text;
    for (; *p != 'e'; ++p) {
      if (*p != '.') mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
    }
    const int power = std::atoi(p + 1) - 16;
    if (BitsOf(DoubleOfDecimal(mantissa, power)) != bits) {
      ADD_FAILURE() << text << " reads as " << DoubleOfDecimal(mantissa, power);
      ++failures;
    }
  }
}

}  // namespace
}  // namespace zambrik
