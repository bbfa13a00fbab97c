#pragma once

// The screen as the program's console services see it: Rows x Width cells,
// a text window of rows 1 to Rows - 1 that alone scrolls, the last row
// outside it, a cursor with a pending wrap past the last column, and the
// control codes. The model decides every cell, scroll and cursor move and
// does no I/O: it records what changed, and the host carries that out.
//
// Printing a text T:
//   1. Fit rule: when T has more bytes than cells are left on the line
//      (Width - column + 1) and the cursor is not in column 1, the line ends
//      first. Every byte counts, control codes included; with a wrap pending
//      the column is Width + 1, so any text ends the line first.
//   2. Each byte in turn: a control code (below) acts; any other byte is a
//      glyph: with the column past Width the line ends first, then the byte
//      is put at the cursor and the column moves on by one, to Width + 1 (a
//      pending wrap) after the last column.
//
// Line end: column 1 of the next row; on the window's bottom row (Rows - 1)
// the window scrolls up and the cursor stays on that row; on the last row
// the window scrolls up and the cursor goes to the window's bottom row. The
// last row itself never scrolls.
//
// Control codes:
//   7  bell; the cursor stays, a pending wrap too.
//   9  blanks, written as glyphs, up to the next tab stop (9, 17, 25, ...),
//      at least one; the end of the row counts as a stop, so a tab never
//      runs on past the row it starts on (from column 79 of 80 it leaves a
//      pending wrap). With a wrap pending its first blank goes to column 1
//      of the next row and it goes on to column 9 there, as from column 1.
//   10, 13  line end.
//   11  cursor to row 1, column 1.
//   12  the text window blank, cursor to row 1, column 1; the last row stays.
//   28  right; from the last column to column 1 of the next row, except on
//       the window's bottom row and the last row, where it stays.
//   29  left; from column 1 to the last column of the row above, except on
//       the window's top row, where it stays.
//   30  up, not above row 1; nothing on the last row.
//   31  down, not below the window's bottom row; nothing on the last row.
// Cursor moves (11, 12, 28 to 31 and SetCursor) drop a pending wrap; 28 to
// 31 move from the visible cursor in the last column (30 and 31 on the last
// row do nothing at all, so a pending wrap stays there). So after a full row,
// 29 goes back to column Width - 1, and 28 on the window's bottom row leaves
// the cursor in the last column, where the next glyph overwrites it. A text
// printed at a pending wrap ends the line by the fit rule first, so these
// cases arise only when the wrap comes inside the same text.
//
// Start-up: a start cursor on the last row is put one row higher, and the
// first output or cursor move (a non-empty Print, EndLine, SetCursor) first
// scrolls the text window up once, the last row left as it was.
//
// The error report's own path (WriteTeletype) writes the way DOS wrote
// characters instead, over the whole screen: CR to column 1, LF one row
// down, BEL the bell, every other byte a glyph after which the cursor moves
// on, from the last column to column 1 of the next row; going down from the
// last row scrolls the whole screen, the last row too. It starts from the
// visible cursor, and the window, the fit rule and the other control codes
// play no part in it.
//
// Every put is recorded, even of the byte a cell already holds: the model
// starts blank, but the real screen shows whatever was there before the run.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/screen_change.h"

namespace zambrik {

/// Tab stops stand every 8 columns: 9, 17, 25, ...
constexpr std::int32_t kTabWidth = 8;

/// Whether a tab stop stands at `column` (from 1): 1, 9, 17, ...
constexpr bool IsTabStop(std::int32_t column) {
  return (column - 1) % kTabWidth == 0;
}

/// The fit rule: whether a text of `length` bytes printed at `column` of a
/// line of `width` cells starts on a new line: it holds more bytes than
/// cells are left (width - column + 1), and the cursor is not in column 1.
/// Every byte counts, control codes included. 3 bytes at column 79 of 80:
/// yes; 2: no; 1 at column 81 (a full line): yes; 100 at column 1: no.
constexpr bool EndsLineFirst(std::size_t length, std::int32_t column,
                             std::int32_t width) {
  return column != 1 &&
         static_cast<std::int64_t>(length) > std::int64_t{width} - column + 1;
}

class ScreenModel {
 public:
  /// A screen of `rows` x `width` cells, all blank, the cursor at `row`,
  /// `column` (from 1). A cursor on the last row is put one row higher, and
  /// the window scrolls once at the first output or cursor move. The screen
  /// has at least 2 rows and 1 column (smaller sizes are raised to that); a
  /// start position outside it is moved to its nearest cell.
  ScreenModel(std::int16_t rows, std::int16_t width, std::int16_t row,
              std::int16_t column);

  std::int16_t rows() const { return rows_; }
  std::int16_t width() const { return width_; }

  /// Whether the cells could be had. A model without them must not be used:
  /// its owner reports the lack of memory instead.
  bool has_cells() const { return window_ != nullptr; }

  /// Puts the cursor at the start position `row`, `column` (from 1), by the
  /// constructor's rule; only before any output.
  void PlaceStartCursor(std::int16_t row, std::int16_t column);

  /// Prints `text` at the cursor, first ending the line when the text does
  /// not fit in what is left of it (unless the cursor is in column 1).
  /// Control codes act; every other byte is put as a glyph.
  void Print(std::string_view text);

  /// Ends the line: column 1 of the next row; on the window's bottom row and
  /// on the last row the window scrolls instead.
  void EndLine();

  /// Writes `bytes` the way DOS wrote characters, the error report's path
  /// (see the top of this file).
  void WriteTeletype(std::string_view bytes);

  /// Moves the cursor without printing and drops a pending wrap; `row`
  /// 1..rows, `column` 1..width. The console service rejects other values
  /// before they come here; the model moves them to the nearest cell.
  void SetCursor(std::int16_t row, std::int16_t column);

  /// The cursor's row and column (from 1). While a wrap is pending the
  /// column is width + 1.
  std::int16_t cursor_row() const { return row_; }
  std::int16_t cursor_column() const { return column_; }

  /// Where the next glyph goes (from 1): the cursor, or while a wrap is
  /// pending column 1 of the row that the line end leads to. These are what
  /// the console service's CursorRow and CursorColumn report.
  std::int16_t next_row() const;
  std::int16_t next_column() const { return wrap_pending() ? 1 : column_; }

  /// Whether the column stands past the last one.
  bool wrap_pending() const { return column_ > width_; }

  /// Where the visible cursor stands: in the last column while a wrap is
  /// pending.
  std::int16_t visible_column() const;
  ScreenPosition visible_cursor() const { return {row_, visible_column()}; }

  /// The byte in a cell (from 1); 0x20 for blank, and for a cell outside
  /// the screen.
  unsigned char Cell(std::int16_t row, std::int16_t column) const;

  /// Row `row` (from 1) as its `width` bytes, trailing blanks kept; empty
  /// outside the screen.
  std::string RowText(std::int16_t row) const;

  /// The changes since the last call, in order; the list is emptied.
  /// Carried out on a blank screen of the same size they give its cells.
  /// Only WriteTeletype scrolls the whole screen (kScrollScreen).
  std::vector<ScreenChange> TakeChanges();

 private:
  /// The start-up scroll, when it is still owed.
  void BeginOutput();
  /// One byte of printed text: a control code or a glyph.
  void Write(unsigned char byte);
  void PutGlyph(unsigned char glyph);
  void MoveToNextLine();
  void ScrollWindow();
  /// The teletype's move to the next row, scrolling the whole screen on the
  /// last row.
  void NextTeletypeRow();
  void ClearWindow();
  /// Control codes 28 to 31.
  void MoveRight();
  void MoveLeft();
  void MoveUp();
  void MoveDown();

  /// The text window's bottom row, rows - 1.
  std::int16_t window_bottom() const { return rows_ - 1; }

  /// The cells a row holds: runs of cells that were written, in order, none
  /// touching another; every other cell is blank. A screen the size of a
  /// large terminal's therefore takes the memory of what was written on it,
  /// not of its rows times its columns.
  struct Run {
    std::int16_t start;  // its first column
    std::string bytes;
  };
  struct Row {
    /// The window clearings it has seen: one behind the window's is blank.
    std::uint32_t clearing = 0;
    std::vector<Run> runs;
  };
  /// Row `row` (from 1) as it is now, blank where the window was cleared
  /// since it was written; for writing.
  Row& Live(std::int16_t row);
  /// Its runs, or nullptr for a blank row.
  const std::vector<Run>* RunsOf(std::int16_t row) const;
  /// Puts `byte` into the cell at `row`, `column`.
  void Put(std::int16_t row, std::int16_t column, unsigned char byte);

  std::int16_t rows_;
  std::int16_t width_;
  std::int16_t row_;
  /// 1..width, or width + 1 while a wrap is pending.
  std::int16_t column_;
  /// The start cursor stood on the last row; the window owes one scroll.
  bool scroll_pending_ = false;
  /// The window's rows, a ring: row 1 is window_[window_top_].
  std::unique_ptr<Row[]> window_;
  std::int16_t window_top_ = 0;
  std::uint32_t window_clearing_ = 0;
  Row last_row_;
  std::vector<ScreenChange> changes_;
};

}  // namespace zambrik
