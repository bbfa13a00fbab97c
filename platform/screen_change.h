#pragma once

// What the screen model tells the host to do to the screen.

#include <cstdint>

namespace zambrik {

/// One thing the screen model did to the screen, in order.
struct ScreenChange {
  enum class Kind {
    kPut,           // the byte `glyph` (code page 437) at row, column
    kScrollWindow,  // the text window moves up one row; its bottom row blank
    kClearWindow,   // every cell of the text window blank
    kBell,          // the console bell
    kScrollScreen,  // the whole screen moves up one row (the error report)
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
