#pragma once

// The terminal's answer to the cursor position request (CSI 6 n): CSI row ;
// column R, rows and columns from 1. The parser is pure, like the key
// decoder beside it: the reader hands it the bytes that have arrived and
// learns whether they hold the answer and how many bytes it takes.
//
// Every CSI sequence of digits and semicolons that ends in R is the answer
// while one is owed, also one that names no cell ("ESC [ 0 ; 0 R", "ESC [ 25
// R"): such an answer is taken in and tells nothing, so that it is never
// taken as a key or left for the shell. Keys of the same form (Shift+F3 is
// "ESC [ 1 ; 2 R" on xterm) are the key decoder's while no answer is owed.

#include <cstddef>
#include <string_view>

#include "platform/screen_change.h"

namespace zambrik {

struct CursorReport {
  enum class Status {
    kNone,        // the bytes do not begin with an answer
    kIncomplete,  // the bytes so far may begin an answer: wait for more
    kAnswer,      // `consumed` bytes are the answer
  };
  Status status = Status::kNone;
  std::size_t consumed = 0;
  /// Whether the answer names a cell, which is then `position`.
  bool named = false;
  ScreenPosition position{0, 0};
};

/// The longest answer taken: CSI, two five-digit numbers, ';' and 'R'.
constexpr std::size_t kLongestCursorReport = 2 + 5 + 1 + 5 + 1;

/// Reads the answer at the front of `bytes`. "ESC [ 25 ; 1 R" -> kAnswer, 7
/// bytes, {25, 1}; "ESC [ 0 ; 1 R", "ESC [ ; R", "ESC [ 99999 ; 1 R" ->
/// kAnswer, named false; "ESC [ 25 ;" -> kIncomplete with `more_may_come`,
/// else kNone; "ESC [ A", "a" -> kNone. A row or column above 32767 names no
/// cell; a sequence longer than kLongestCursorReport is no answer.
CursorReport DecodeCursorReport(std::string_view bytes, bool more_may_come);

/// Where the answer in `bytes` begins when `bytes` ends with it: the keys
/// typed before it come first. std::string_view::npos when `bytes` does not
/// end with an answer. "x ESC [ 3 ; 4 R" -> 1.
std::size_t FindCursorReportAtEnd(std::string_view bytes);

}  // namespace zambrik
