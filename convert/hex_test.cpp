#include "convert/hex.h"

#include <gtest/gtest.h>

#include <optional>

#include "errors/error_code.h"
#include "errors/stop_testing.h"
#include "services/text.h"

namespace zambrik {
namespace {

constexpr std::optional<ErrorCode> kOverflow = ErrorCode::kOverflow;

TEST(HexTextToNumber, ValuesAndUpperCasedText) {
  const struct {
    const char* text;
    double expected;
    const char* upper_cased;
  } kCases[] = {
      {"ff", 255, "FF"},
      {"FF", 255, "FF"},
      {"fF", 255, "FF"},
      {"10", 16, "10"},
      {"00ff", 255, "00FF"},
      {"ffffff", 16777215, "FFFFFF"},
      // Beyond 24 bits the value stays exact, not rounded to a single.
      {"1000001", 16777217, "1000001"},
      {"7fffffff", 2147483647, "7FFFFFFF"},
      // More than eight places are fine while the extra ones are zero.
      {"000000007fffffff", 2147483647, "000000007FFFFFFF"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    Text text = c.text;
    double result = -1;
    EXPECT_EQ(HexTextToNumber(text, result), c.expected);
    EXPECT_EQ(result, c.expected);
    EXPECT_EQ(text, c.upper_cased);
  }
}

TEST(HexTextToNumber, AnyNonDigitGivesZero) {
  const struct {
    const char* text;
    const char* upper_cased;
  } kCases[] = {
      {"1g", "1G"},
      // No prefix handling: "&" and "H" are not digits.
      {"&hff", "&HFF"},
      {"1.5", "1.5"},
      // Found after the digits to its right were added; they are dropped.
      {"z9", "Z9"},
      {" 1", " 1"},
      // Upper-casing touches only a to z.
      {"\x84q", "\x84Q"},
      {"", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    Text text = c.text;
    double result = -1;
    EXPECT_EQ(HexTextToNumber(text, result), 0);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(text, c.upper_cased);
  }
}

TEST(HexTextToNumber, AboveInt32MaxStopsAfterUpperCasing) {
  const struct {
    const char* text;
    const char* upper_cased;
  } kCases[] = {
      // 2^31: the first value beyond the 32-bit range.
      {"80000000", "80000000"},
      {"ffffffff", "FFFFFFFF"},
      {"100000000", "100000000"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    Text text = c.text;
    double result = 0;
    EXPECT_EQ(StopCodeOf([&] { HexTextToNumber(text, result); }), kOverflow);
    EXPECT_EQ(text, c.upper_cased);
  }
}

TEST(HexTextToNumber, WeightOfEveryPlaceIsComputed) {
  // The weight of a zero digit is computed too: 16^4095 = 2^16380 is still an
  // extended value, 16^4096 = 2^16384 is beyond the extended range.
  Text text = Text(4095, '0') + "1";
  double result = 0;
  EXPECT_EQ(StopCodeOf([&] { HexTextToNumber(text, result); }), std::nullopt);
  EXPECT_EQ(result, 1);
  text = Text(4096, '0') + "1";
  EXPECT_EQ(StopCodeOf([&] { HexTextToNumber(text, result); }), kOverflow);
}

TEST(HexTextToNumber, TextLongerThan32767Stops) {
  Text text(32768, 'a');
  double result = 0;
  EXPECT_EQ(StopCodeOf([&] { HexTextToNumber(text, result); }), kOverflow);
}

}  // namespace
}  // namespace zambrik
