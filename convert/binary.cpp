#include "convert/binary.h"

#include <cstdint>
#include <limits>

#include "errors/error_code.h"
#include "errors/error_stop.h"
#include "services/number_text.h"
#include "services/numeric.h"
#include "services/text.h"

namespace zambrik {
namespace {

// The bit positions of a 16-bit value run from 0 to 15.
constexpr float kHighestBit = 15.0F;

}  // namespace

Text DecimalToBinaryText(const std::int16_t& value) {
  // One digit per bit, bit 0 first, each put in front of the text.
  Text digits;
  for (float k = 0.0F; k <= kHighestBit; k += 1.0F) {
    const std::int32_t mask = RoundToInt32(Power(2, k));
    const std::int32_t widened = value;  // sign extension
    digits.insert(0, (widened & mask) != 0 ? "1" : "0");
  }
  // Sixteen digits, bit 15 first; p is where the first "1" stands.
  const auto p = static_cast<float>(FindText(digits, "1"));
  // Keep the text from that "1" on.
  if (p != 0.0F) {
    const std::int16_t count =
        RoundToInt16(static_cast<float>(digits.size()) - p + 1.0F);
    digits = MidText(digits, digits.size() - count + 1);
  }
  // Sixteen zeros read as a decimal number are 0: no bit was set.
  if (NumberPrefixValue(digits) == 0.0) digits = "0";
  return digits;
}

float BinaryTextToNumber(const Text& text, float& result) {
  // From the last character on, weight 2^0.
  auto x = static_cast<float>(text.size());
  std::int16_t i = 0;
  std::int16_t sum = 0;
  // Every character takes a place; only "1" adds its weight, and the sum
  // stops with error 6 once it passes 32767.
  while (x >= 1.0F) {
    if (MidText(text, RoundToInt16(x), 1) == "1") {
      sum = RoundToInt16(sum + Power(2, i));
    }
    // The weight exponent is a 16-bit integer too. A text long enough to
    // pass it has already stopped at its first position, which
    // RoundToInt16 cannot hold; this keeps the counter itself in range.
    if (i == std::numeric_limits<std::int16_t>::max()) {
      ErrorStop(ErrorCode::kOverflow, FailurePlace::kBinaryWeightExponent);
    }
    ++i;
    x -= 1.0F;
  }
  // The sum is given as a single, and also left in `result`.
  result = StoreSingle(sum);
  return result;
}

}  // namespace zambrik
