#pragma once

// Numbers to and from texts of binary digits ("dec2bin", "bin2dec").

#include <cstdint>

#include "services/text.h"

namespace zambrik {

/// The binary digits of the 16 bits of `value`, most significant first,
/// without leading zeros: 10 -> '1010', -1 -> sixteen "1", 0 -> '0'.
Text DecimalToBinaryText(const std::int16_t& value);

/// Reads `text` as binary digits from its right end, where only "1" counts as
/// a one and every character takes a place: '1010' -> 10, '1021' -> 9. Stores
/// the value in `result` and gives it; error 6 above 32767.
float BinaryTextToNumber(const Text& text, float& result);

}  // namespace zambrik
