#include "platform/posix/terminal_renderer.h"

#include "platform/cp437.h"
#include "platform/utf8.h"

// The sequences written, all of ECMA-48:
//   CSI r ; c H     CUP   cursor to row r, column c (from 1)
//   CSI t ; b r     DECSTBM  scroll region rows t to b; CSI r the whole screen
//   CSI ? 7 l / h   DECAWM off / on: no autowrap while the model wraps
//   CSI 2 K         EL    erase the whole line
//   LF              at the region's bottom row: scroll the region up one row
//   BEL             the bell

namespace zambrik {
namespace {

constexpr std::string_view kCsi = "\x1B[";

}  // namespace

void FixedSequence::Append(std::string_view text) {
  for (const char c : text) {
    if (size_ < sizeof bytes_) bytes_[size_++] = c;
  }
}

void FixedSequence::AppendNumber(int value) {
  char digits[12];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0 && count < 12);
  while (count > 0) Append(std::string_view(&digits[--count], 1));
}

void FixedSequence::AppendCursorTo(ScreenPosition position) {
  Append(kCsi);
  AppendNumber(position.row);
  Append(";");
  AppendNumber(position.column);
  Append("H");
}

FixedSequence TakeTerminal(std::int16_t region_bottom) {
  FixedSequence out;
  out.Append(kCsi);
  out.Append("?7l");
  out.Append(kCsi);
  out.Append("1;");
  out.AppendNumber(region_bottom);
  out.Append("r");
  return out;
}

FixedSequence GiveBackTerminal() {
  FixedSequence out;
  out.Append(kCsi);
  out.Append("r");  // the whole screen scrolls again; this homes the cursor
  out.Append(kCsi);
  out.Append("?7h");
  return out;
}

std::string TerminalRenderer::Begin() const {
  const FixedSequence sequence = TakeTerminal(WindowBottom());
  return std::string(sequence.data(), sequence.size());
}

void TerminalRenderer::SetRegion(std::string& out, std::int16_t bottom) {
  if (region_bottom_ == bottom || !modes_) return;
  out += kCsi;
  if (bottom < rows_) {
    out += "1;";
    out += std::to_string(bottom);
  }
  out += 'r';
  region_bottom_ = bottom;
  at_ = ScreenPosition{0, 0};  // setting the region homes the cursor
}

void TerminalRenderer::MoveTo(std::string& out, std::int16_t row,
                              std::int16_t column) {
  if (at_.row == row && at_.column == column) return;
  FixedSequence move;
  move.AppendCursorTo(ScreenPosition{row, column});
  out.append(move.data(), move.size());
  at_ = ScreenPosition{row, column};
}

std::string TerminalRenderer::Render(const std::vector<ScreenChange>& changes,
                                     ScreenPosition cursor) {
  std::string out;
  for (const ScreenChange& change : changes) {
    switch (change.kind) {
      case ScreenChange::Kind::kPut:
        MoveTo(out, change.row, change.column);
        AppendUtf8(out, Cp437Glyph(change.glyph));
        // Without autowrap the cursor stops in the last column; with it,
        // where it stands is the terminal's own.
        if (at_.column < width_) {
          ++at_.column;
        } else if (!modes_) {
          at_ = ScreenPosition{0, 0};
        }
        break;
      case ScreenChange::Kind::kScrollWindow:
        // A line feed on the region's bottom row scrolls the region alone;
        // without the region, the last row's scrolls the whole screen.
        SetRegion(out, WindowBottom());
        MoveTo(out, modes_ ? WindowBottom() : rows_, 1);
        out += '\n';
        at_ = ScreenPosition{0, 0};  // a terminal may add a carriage return
        break;
      case ScreenChange::Kind::kClearWindow:
        for (std::int16_t row = 1; row < rows_ || row == 1; ++row) {
          MoveTo(out, row, 1);
          out += kCsi;
          out += "2K";
        }
        break;
      case ScreenChange::Kind::kBell:
        out += '\a';
        break;
      case ScreenChange::Kind::kScrollScreen:
        // With the scroll region given back, the last row's line feed
        // scrolls the whole screen.
        SetRegion(out, rows_);
        MoveTo(out, rows_, 1);
        out += '\n';
        at_ = ScreenPosition{0, 0};
        break;
    }
  }
  MoveTo(out, cursor.row, cursor.column);
  return out;
}

}  // namespace zambrik
