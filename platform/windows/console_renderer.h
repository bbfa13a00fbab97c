#pragma once

// Turns the screen model's changes into the Console API's operations on the
// console's screen buffer: cells written a row's run at a time
// (WriteConsoleOutputW), blocks of rows moved (ScrollConsoleScreenBuffer),
// rows blanked, the bell, the cursor (SetConsoleCursorPosition). Every cell
// shows the picture of its code page 437 byte, so no byte acts as a control.
//
// Pure: the console carries the operations out as they stand. Coordinates
// are the screen buffer's, from 0, where the window shows the screen: the
// window need not stand at the buffer's top.
//
// A scroll moves the rows below the first up onto it, never a block up past
// the buffer's top, which consoles clip differently.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/screen_change.h"

namespace zambrik {

/// A cell of the screen buffer, from 0 (the Console API's COORD).
struct CellCoord {
  std::int16_t x = 0;
  std::int16_t y = 0;
  bool operator==(const CellCoord& other) const {
    return x == other.x && y == other.y;
  }
};

/// A block of cells of the screen buffer, its edges included (SMALL_RECT).
struct CellRect {
  std::int16_t left = 0;
  std::int16_t top = 0;
  std::int16_t right = 0;
  std::int16_t bottom = 0;
  bool operator==(const CellRect& other) const {
    return left == other.left && top == other.top && right == other.right &&
           bottom == other.bottom;
  }
};

/// One thing to do to the console, in order.
struct ConsoleOperation {
  enum class Kind {
    kWrite,   // `cells` along the row from `at`
    kScroll,  // the cells of `block` move so that its top left is at `at`;
              // what they leave becomes blank
    kBlank,   // every cell of `block` blank
    kBell,    // the console's bell
    kCursor,  // the cursor to `at`
  };
  Kind kind;
  CellCoord at{};
  CellRect block{};
  std::u16string cells{};

  bool operator==(const ConsoleOperation& other) const {
    return kind == other.kind && at == other.at && block == other.block &&
           cells == other.cells;
  }
};

class ConsoleRenderer {
 public:
  /// A screen of `rows` x `width` cells whose row 1, column 1 is the buffer's
  /// cell `origin`; its text window is rows 1 to rows - 1.
  ConsoleRenderer(std::int16_t rows, std::int16_t width, CellCoord origin)
      : rows_(rows), width_(width), origin_(origin) {}

  /// The operations that carry out `changes` and leave the cursor at
  /// `cursor` (rows and columns from 1).
  std::vector<ConsoleOperation> Render(const std::vector<ScreenChange>& changes,
                                       ScreenPosition cursor) const;

 private:
  CellCoord Cell(std::int16_t row, std::int16_t column) const;
  /// Rows `first` to `last` (from 1), all their columns.
  CellRect Rows(std::int16_t first, std::int16_t last) const;
  /// Rows 2 to `last` move up one; `last` becomes blank.
  void ScrollUp(std::vector<ConsoleOperation>& out, std::int16_t last) const;

  std::int16_t rows_;
  std::int16_t width_;
  CellCoord origin_;
};

}  // namespace zambrik
