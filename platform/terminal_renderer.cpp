#include "platform/terminal_renderer.h"

#include "platform/cp437.h"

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

void AppendNumber(std::string& out, int value) { out += std::to_string(value); }

}  // namespace

std::string CursorTo(ScreenPosition position) {
  std::string out(kCsi);
  AppendNumber(out, position.row);
  out += ';';
  AppendNumber(out, position.column);
  out += 'H';
  return out;
}

std::string TerminalRenderer::Begin() const {
  std::string out(kCsi);
  out += "?7l";
  if (rows_ > 1) {
    out += kCsi;
    out += "1;";
    AppendNumber(out, rows_ - 1);
    out += 'r';
  }
  return out;
}

std::string TerminalRenderer::End(ScreenPosition cursor) const {
  std::string out(kCsi);
  out += 'r';  // the whole screen scrolls again; this also homes the cursor
  out += kCsi;
  out += "?7h";
  out += CursorTo(cursor);
  return out;
}

void TerminalRenderer::MoveTo(std::string& out, std::int16_t row,
                              std::int16_t column) {
  if (at_.row == row && at_.column == column) return;
  out += CursorTo(ScreenPosition{row, column});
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
        // Without autowrap the cursor stops in the last column.
        if (at_.column < width_) ++at_.column;
        break;
      case ScreenChange::Kind::kScrollWindow:
        // A line feed on the region's bottom row scrolls the region alone.
        MoveTo(out, static_cast<std::int16_t>(rows_ > 1 ? rows_ - 1 : 1), 1);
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
