#pragma once

// The screen as the program's console services see it: Rows x Width cells,
// a text window of rows 1 to Rows - 1 that alone scrolls, the last row
// outside it, a cursor with a pending wrap past the last column, and the
// control codes. The model decides every cell, scroll and cursor move and
// does no I/O: it records what changed, and the host carries that out.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zambrik {

/// One thing the model did to the screen, in order.
struct ScreenChange {
  enum class Kind {
    kPut,           // the byte `glyph` (code page 437) at row, column
    kScrollWindow,  // the text window moves up one row; its bottom row blank
    kClearWindow,   // every cell of the text window blank
    kBell,          // the console bell
  };
  Kind kind;
  std::int16_t row = 0;
  std::int16_t column = 0;
  unsigned char glyph = 0;
};

class ScreenModel {
 public:
  /// A screen of `rows` x `width` cells, all blank, the cursor at `row`,
  /// `column` (from 1). A cursor on the last row is put one row higher, and
  /// the window scrolls once at the first output or cursor move.
  ScreenModel(std::int16_t rows, std::int16_t width, std::int16_t row,
              std::int16_t column);

  std::int16_t rows() const { return rows_; }
  std::int16_t width() const { return width_; }

  /// Prints `text` at the cursor, first ending the line when the text does
  /// not fit in what is left of it (unless the cursor is in column 1).
  void Print(std::string_view text);

  /// Ends the line: column 1 of the next row; on the window's bottom row and
  /// on the last row the window scrolls instead.
  void LineEnd();

  /// Moves the cursor; `row` 1..rows, `column` 1..width.
  void SetCursor(std::int16_t row, std::int16_t column);

  /// The cursor's row and column (from 1). While a wrap is pending the
  /// column is width + 1; CursorRow/CursorColumn of the console service
  /// report the next row and column 1 then.
  std::int16_t cursor_row() const { return row_; }
  std::int16_t cursor_column() const { return column_; }

  /// Where the visible cursor stands: in the last column while a wrap is
  /// pending.
  std::int16_t visible_column() const;

  /// The byte in a cell (from 1); 0x20 for blank.
  unsigned char Cell(std::int16_t row, std::int16_t column) const;

  /// Row `row` (from 1) as text, trailing blanks kept.
  std::string RowText(std::int16_t row) const;

  /// The changes since the last call, in order; the list is emptied.
  std::vector<ScreenChange> TakeChanges();

 private:
  // (implementation state)
  std::int16_t rows_;
  std::int16_t width_;
  std::int16_t row_;
  std::int16_t column_;
  bool scroll_pending_ = false;
  std::vector<unsigned char> cells_;
  std::vector<ScreenChange> changes_;
};

}  // namespace zambrik
