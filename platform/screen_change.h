#pragma once

// What the screen model tells the host to do to the screen.

#include <cstdint>

namespace zambrik {

/// The screen of the PC's usual text mode, 25 rows of 80 columns: the size
/// a host takes when its screen tells none, and the width that the console
/// counts with when standard output is redirected.
constexpr std::int16_t kTextModeRows = 25;
constexpr std::int16_t kTextModeWidth = 80;

/// The largest row or column that the model's 16-bit positions hold: the
/// most rows a screen has, and one past its last column while a wrap is
/// pending, so that a screen has one column fewer at most.
constexpr int kLargestScreenNumber = INT16_MAX;

/// One thing the screen model did to the screen, in order. Rows and columns
/// count from 1; the text window is rows 1 to Rows - 1.
struct ScreenChange {
  enum class Kind {
    kPut,           // the byte `glyph` (code page 437) at row, column
    kScrollWindow,  // the text window moves up one row; its bottom row blank
    kClearWindow,   // every cell of the text window blank
    kBell,          // the console bell
    kScrollScreen,  // the whole screen moves up one row, the last row too;
                    // its last row blank (the error report's path)
  };
  Kind kind;
  std::int16_t row = 0;
  std::int16_t column = 0;
  unsigned char glyph = 0;
};

/// Where the visible cursor stands, from 1.
struct ScreenPosition {
  std::int16_t row = 1;
  std::int16_t column = 1;
};

}  // namespace zambrik
