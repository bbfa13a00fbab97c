#include "services/wide_integer.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace zambrik {
namespace {

constexpr std::uint64_t kTop = 1ULL << 63;
constexpr std::uint64_t kAllOnes = ~0ULL;

TEST(WideInteger, MultiplyWholeAtTheEdgesOfTheWords) {
  const struct {
    std::uint64_t a, b, high, low;
  } kCases[] = {
      {0, kAllOnes, 0, 0},
      {kTop, 6, 3, 0},
      // (2^64 - 1)^2 = 2^128 - 2^65 + 1: every carry between the halves.
      {kAllOnes, kAllOnes, kAllOnes - 1, 1},
      {0xFFFFFFFFU, 0xFFFFFFFFU, 0, 0xFFFFFFFE00000001U},
      {0x123456789ABCDEF0U, 0x0FEDCBA987654321U, 0x0121FA00AD77D742U,
       0x2236D88FE5618CF0U},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.a << " * " << c.b);
    std::uint64_t high = 0, low = 0;
    MultiplyWhole(c.a, c.b, high, low);
    EXPECT_EQ(high, c.high);
    EXPECT_EQ(low, c.low);
  }
}

// quotient * divisor + remainder gives the number back, remainder below the
// divisor: where each 32-bit digit's estimate must be corrected, at the
// largest numerator and at the smallest and largest divisors.
TEST(WideInteger, DivideWideGivesTheNumberBack) {
  const struct {
    std::uint64_t high, low, divisor;
  } kCases[] = {
      {1, 0, kTop + 1},
      {0, kAllOnes, kTop},
      {kTop - 1, kAllOnes, kTop},
      {kAllOnes - 1, kAllOnes, kAllOnes},
      {0x7FFFFFFF00000000U, 0, 0x8000000000000001U},
      {0xFFFFFFFE00000000U, 0xFFFFFFFFFFFFFFFFU, 0xFFFFFFFF00000000U},
      {0x8000000000000000U, 0x0000000100000000U, 0x8000000000000001U},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message()
                 << std::hex << c.high << ":" << c.low << " / " << c.divisor);
    std::uint64_t remainder = 0;
    const std::uint64_t q = DivideWide(c.high, c.low, c.divisor, remainder);
    EXPECT_LT(remainder, c.divisor);
    std::uint64_t high = 0, low = 0;
    MultiplyWhole(q, c.divisor, high, low);
    const std::uint64_t sum = low + remainder;
    high += sum < low ? 1 : 0;
    EXPECT_EQ(high, c.high);
    EXPECT_EQ(sum, c.low);
  }
}

// The number root^2 + rest for each root and a rest of 0, 1 and the largest
// (2 * root, just below (root + 1)^2): the root and the rest come back. The
// roots lie at both ends of the range, where the estimate from above is
// capped, and between.
TEST(WideInteger, WholeSquareRootOfSquaresAndTheirNeighbours) {
  const std::uint64_t kRoots[] = {kTop,
                                  kTop + 1,
                                  0xB504F333F9DE6484U,  // near 2^63.5
                                  0xFFFFFFFF00000000U,
                                  0xFFFFFFFEFFFFFFFFU,
                                  kAllOnes - 1,
                                  kAllOnes};
  for (const std::uint64_t root : kRoots) {
    for (const int rest_kind : {0, 1, 2}) {
      // rest = 0, 1 or 2 * root, as a 65-bit number rest_high * 2^64 + rest.
      const std::uint64_t rest = rest_kind == 2 ? root << 1 : rest_kind;
      const std::uint64_t rest_high = rest_kind == 2 ? root >> 63 : 0;
      SCOPED_TRACE(testing::Message()
                   << std::hex << root << "^2 + " << rest_high << ":" << rest);
      std::uint64_t high = 0, low = 0;
      MultiplyWhole(root, root, high, low);
      low += rest;
      high += rest_high + (low < rest ? 1 : 0);
      std::uint64_t remainder_high = 0, remainder_low = 0;
      EXPECT_EQ(WholeSquareRoot(high, low, remainder_high, remainder_low),
                root);
      EXPECT_EQ(remainder_high, rest_high);
      EXPECT_EQ(remainder_low, rest);
    }
  }
}

TEST(WideInteger, LeadingZeros) {
  EXPECT_EQ(LeadingZeros(1), 63);
  EXPECT_EQ(LeadingZeros(kTop), 0);
  EXPECT_EQ(LeadingZeros(0x00000000FFFFFFFFU), 32);
}

}  // namespace
}  // namespace zambrik
