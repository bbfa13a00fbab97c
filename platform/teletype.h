#pragma once

// How DOS wrote characters, which the error report and its key prompt use in
// place of the screen model: CR to column 1, LF one row down, a character in
// the last column moves the cursor on to the next row, and a line end on the
// last row scrolls the whole screen.

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/screen_change.h"

namespace zambrik {

/// The changes that writing the code page 437 `bytes` from `cursor` makes on
/// a screen of `rows` x `width`; `cursor` is left where the output ends.
std::vector<ScreenChange> TeletypeChanges(std::string_view bytes,
                                          ScreenPosition& cursor,
                                          std::int16_t rows,
                                          std::int16_t width);

}  // namespace zambrik
