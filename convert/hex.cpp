#include "convert/hex.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "errors/error_code.h"
#include "errors/error_stop.h"
#include "services/number_text.h"
#include "services/numeric.h"
#include "services/text.h"

namespace zambrik {
namespace {

// The digits of the values 0 to 15; a character matching none of them has
// the value 16.
constexpr std::int16_t kDigitCount = 16;

using DigitTable = std::array<Text, kDigitCount>;

// "0".."9" as the integer texts of 0 to 9 without their leading blank, then
// "A".."F".
DigitTable MakeDigitTable() {
  DigitTable table;
  for (std::int16_t v = 0; v <= 9; ++v) table[v] = TrimLeading(IntegerText(v));
  const char* const letters[] = {"A", "B", "C", "D", "E", "F"};
  for (std::int16_t v = 10; v < kDigitCount; ++v) table[v] = letters[v - 10];
  return table;
}

}  // namespace

double HexTextToNumber(Text& text, double& result) {
  const DigitTable digits = MakeDigitTable();
  // The length is a 16-bit integer, taken before the text is upper-cased.
  if (text.size() >
      static_cast<std::size_t>(std::numeric_limits<std::int16_t>::max())) {
    ErrorStop(ErrorCode::kOverflow, FailurePlace::kHexTextLength);
  }
  const auto n = static_cast<std::int16_t>(text.size());
  text = UpperCase(text);
  // From the last character on, weight 16^0. Every place's weight is
  // computed, a zero digit's too.
  std::int32_t sum = 0;
  std::int16_t k = 0;
  for (std::int16_t i = n; i >= 1; --i) {
    const Text character = MidText(text, i, 1);
    std::int16_t j = 0;
    while (j < kDigitCount && digits[j] != character) ++j;
    // A character that is not a digit makes the whole value 0.
    if (j == kDigitCount) {
      sum = 0;
      break;
    }
    sum = RoundToInt32(sum + j * Power(16, k));
    ++k;
  }
  // The value is the sum itself, widened exactly: it is not squeezed into the
  // 24 bits of a single, so '7FFFFFFF' gives 2147483647.
  result = sum;
  return result;
}

}  // namespace zambrik
