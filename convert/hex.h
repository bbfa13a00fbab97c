#pragma once

// Hexadecimal digit texts to numbers ("&h2dec").

#include "services/text.h"

namespace zambrik {

/// Upper-cases `text` in place and reads it as hexadecimal digits from its
/// right end: 'ff' -> 255 (the text becomes 'FF'); any character that is not
/// a digit makes the result 0. Stores the exact value in `result` and gives
/// it; error 6 above 2147483647.
double HexTextToNumber(Text& text, double& result);

}  // namespace zambrik
