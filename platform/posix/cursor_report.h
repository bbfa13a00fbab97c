#pragma once

// The terminal's answer to the cursor position request (CSI 6 n): CSI row ;
// column R, rows and columns from 1, and the answer owed from the request
// on until it has come, however late. The parser is pure, like the key
// decoder beside it: the reader hands it the bytes that have arrived and
// learns whether they hold the answer and how many bytes it takes.
//
// While one is owed, every control sequence of parameter bytes (0x30-0x3F:
// digits, ';', ':', the private markers '<' '=' '>' '?') that ends in R is
// the answer, whatever its length, after either introducer: ESC [ or the
// 8-bit CSI (0x9B, also as its UTF-8 form C2 9B). So is one cut off by the
// end of what the terminal sent. Only two numbers from 1 to 32767 (the
// largest the screen model's positions hold, kLargestScreenNumber; the host
// then keeps the cursor within its screen, whose columns stop one short of
// it) name a cell, plainly or after '?' (DEC's form, with a page number
// after them); any other answer is taken in and tells nothing, so that it is never taken
// as a key or left for the shell. Keys of the same form (Shift+F3 is
// "ESC [ 1 ; 2 R" on xterm) are the key decoder's while no answer is owed.

#include <signal.h>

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

/// Reads the answer at the front of `bytes`. "ESC [ 25 ; 1 R" -> kAnswer, 7
/// bytes, {25, 1}; "ESC [ 0 ; 1 R", "ESC [ ; R", "ESC [ 99999 ; 1 R" ->
/// kAnswer, named false; "ESC [ 25 ;" -> kIncomplete with `more_may_come`,
/// else the answer cut off, kAnswer of all 5 bytes, named false; "ESC",
/// "ESC [ A", "a" -> kNone (a lone ESC is the Escape key). A row or column
/// above 32767 names no cell.
CursorReport DecodeCursorReport(std::string_view bytes, bool more_may_come);

/// Where the answer in `bytes` begins when `bytes` ends with it: the keys
/// typed before it come first. std::string_view::npos when `bytes` does not
/// end with a whole answer. "x ESC [ 3 ; 4 R" -> 1.
std::size_t FindCursorReportAtEnd(std::string_view bytes);

/// Where an answer that has begun and is not complete yet begins in
/// `bytes`, when `bytes` end with one; std::string_view::npos when not.
/// "x ESC [ 3 ;" -> 1; "x ESC [ 3 ; 4 R" -> npos.
std::size_t FindBegunCursorReportAtEnd(std::string_view bytes);

/// Shortens an answer begun at the end of `bytes[0, count)` to the fewest
/// bytes that tell the same whatever follows: each number without its
/// leading zeros and at most one past the largest, no more fields than
/// tell, and only a ':' for parameters that name no cell. The new count;
/// `count` when no answer has begun there. So an answer of any number of
/// digits fits in the reader's buffer. "x ESC [ 0025 ; 123456" -> "x ESC [
/// 25 ; 32768".
std::size_t ShortenBegunCursorReport(char* bytes, std::size_t count);

/// The answer to the cursor request, owed from the request on until it has
/// come, however late: taken in wherever it comes among the bytes read from
/// the terminal, never given as a key or back to the shell.
class OwedCursorAnswer {
 public:
  /// Where the answer comes from: the bytes read from the terminal and not
  /// used yet, in order, and one more read when the terminal has it.
  class Source {
   public:
    virtual std::string_view Unread() const = 0;
    /// Cuts `count` unread bytes from `offset` out.
    virtual void Cut(std::size_t offset, std::size_t count) = 0;
    /// Reads one byte onto the unread ones when one comes within
    /// `milliseconds`; whether one came.
    virtual bool ReadMore(int milliseconds) = 0;

   protected:
    ~Source() = default;
  };

  /// `settle_milliseconds`: how long the rest of an answer that has begun
  /// may keep the reader waiting before the answer counts as cut off.
  OwedCursorAnswer(Source& source, int settle_milliseconds)
      : source_(source), settle_milliseconds_(settle_milliseconds) {}
  OwedCursorAnswer(const OwedCursorAnswer&) = delete;
  OwedCursorAnswer& operator=(const OwedCursorAnswer&) = delete;

  /// The request went out: from here on an answer is owed.
  void Owe() { owed_ = 1; }
  bool owed() const { return owed_ != 0; }

  /// Takes the answer in when the unread bytes end with the whole of it;
  /// whether they did. `report` is the answer taken.
  bool TakeAtEnd(CursorReport* report);

  /// Takes the answer in when the unread bytes begin with it, reading the
  /// rest of one that has begun; whether it was there.
  bool TakeFirst();

  /// Takes the answer in wherever it stands among the unread bytes, reading
  /// the rest of one that has begun at their end when `may_read`; whether it
  /// was there. Safe in a signal handler.
  bool TakeAnywhere(bool may_read);

  /// Cuts the answer out of `bytes[0, count)`, what the terminal still held
  /// at the end of the run, a cut-off answer at its end too; the count
  /// left. Safe in a signal handler.
  std::size_t CutFrom(char* bytes, std::size_t count);

 private:
  Source& source_;
  int settle_milliseconds_;
  volatile sig_atomic_t owed_ = 0;
};

}  // namespace zambrik
