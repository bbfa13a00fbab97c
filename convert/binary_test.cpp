#include "convert/binary.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "errors/error_code.h"
#include "errors/stop_testing.h"
#include "services/text.h"

namespace zambrik {
namespace {

constexpr std::optional<ErrorCode> kOverflow = ErrorCode::kOverflow;

TEST(DecimalToBinaryText, Digits) {
  const struct {
    std::int16_t value;
    const char* expected;
  } kCases[] = {
      // No bit set: sixteen zeros, which read as the number 0, become "0".
      {0, "0"},
      {1, "1"},
      {10, "1010"},
      {255, "11111111"},
      {256, "100000000"},
      {32767, "111111111111111"},
      // Negative values show their 16 two's-complement bits.
      {-1, "1111111111111111"},
      {-3, "1111111111111101"},
      {-32768, "1000000000000000"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.value);
    const std::int16_t value = c.value;
    EXPECT_EQ(DecimalToBinaryText(value), c.expected);
    EXPECT_EQ(value, c.value);
  }
}

TEST(BinaryTextToNumber, Values) {
  const struct {
    const char* text;
    float expected;
  } kCases[] = {
      {"1010", 10},
      {"0001", 1},
      {"111111111111111", 32767},
      // Sixteen places, but the sixteenth holds a zero.
      {"0111111111111111", 32767},
      // Leading zeros of any length are harmless.
      {"0000000000000000001", 1},
      // Any character other than "1" is a zero that keeps its place.
      {"1021", 9},
      {"12", 2},
      {"1 1", 5},
      {"abc", 0},
      {"", 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    const Text text = c.text;
    float result = -1;
    EXPECT_EQ(BinaryTextToNumber(text, result), c.expected);
    EXPECT_EQ(result, c.expected);
  }
}

TEST(BinaryTextToNumber, OneAtSixteenthPlaceOrBeyondStops) {
  const Text kCases[] = {
      "1000000000000000",
      "1111111111111111",
      // Only the far "1" overflows; everything else is zero.
      "1" + Text(30, '0'),
      "10" + Text(15, 'x'),
  };
  for (const Text& text : kCases) {
    SCOPED_TRACE(text);
    float result = 0;
    EXPECT_EQ(StopCodeOf([&] { BinaryTextToNumber(text, result); }), kOverflow);
  }
}

TEST(BinaryTextToNumber, TextLongerThan16BitPositionsStops) {
  float result = 0;
  EXPECT_EQ(StopCodeOf([&] { BinaryTextToNumber(Text(32767, '0'), result); }),
            std::nullopt);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(StopCodeOf([&] { BinaryTextToNumber(Text(32768, '0'), result); }),
            kOverflow);
}

}  // namespace
}  // namespace zambrik
