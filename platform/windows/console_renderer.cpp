#include "platform/windows/console_renderer.h"

#include "platform/cp437.h"

namespace zambrik {
namespace {

// Every picture of the code page lies among the first 65536 characters: one
// UTF-16 unit.
char16_t CellUnit(unsigned char byte) {
  return static_cast<char16_t>(Cp437Glyph(byte));
}

}  // namespace

using Kind = ConsoleOperation::Kind;

// With origin (0, 120), row 25, column 80 becomes x 79, y 144. Nothing is range-checked, so
// callers must pass positions on the screen.
CellCoord ConsoleRenderer::Cell(std::int16_t row, std::int16_t column) const {
  return CellCoord{static_cast<std::int16_t>(origin_.x + column - 1),
                   static_cast<std::int16_t>(origin_.y + row - 1)};
}

CellRect ConsoleRenderer::Rows(std::int16_t first, std::int16_t last) const {
  const CellCoord top_left = Cell(first, 1);
  const CellCoord bottom_right = Cell(last, width_);
  return CellRect{top_left.x, top_left.y, bottom_right.x, bottom_right.y};
}

void ConsoleRenderer::ScrollUp(std::vector<ConsoleOperation>& out,
                               std::int16_t last) const {
  if (last < 2) {
    // One row: nothing moves onto it, it only becomes blank.
    out.push_back(ConsoleOperation{Kind::kBlank, {}, Rows(1, 1), {}});
    return;
  }
  out.push_back(ConsoleOperation{Kind::kScroll, Cell(1, 1), Rows(2, last), {}});
}

std::vector<ConsoleOperation> ConsoleRenderer::Render(
    const std::vector<ScreenChange>& changes, ScreenPosition cursor) const {
  const auto window_bottom =
      static_cast<std::int16_t>(rows_ > 1 ? rows_ - 1 : 1);
  std::vector<ConsoleOperation> out;
  // Where the next cell of the last write would go, to carry it on.
  CellCoord next{-1, -1};
  for (const ScreenChange& change : changes) {
    switch (change.kind) {
      case ScreenChange::Kind::kPut: {
        const CellCoord at = Cell(change.row, change.column);
        if (!out.empty() && out.back().kind == Kind::kWrite && at == next) {
          out.back().cells += CellUnit(change.glyph);
        } else {
          out.push_back(ConsoleOperation{
              Kind::kWrite, at, {}, std::u16string(1, CellUnit(change.glyph))});
        }
        next = CellCoord{static_cast<std::int16_t>(at.x + 1), at.y};
        break;
      }
      case ScreenChange::Kind::kScrollWindow:
        ScrollUp(out, window_bottom);
        break;
      case ScreenChange::Kind::kClearWindow:
        out.push_back(
            ConsoleOperation{Kind::kBlank, {}, Rows(1, window_bottom), {}});
        break;
      case ScreenChange::Kind::kBell:
        out.push_back(ConsoleOperation{Kind::kBell});
        break;
      case ScreenChange::Kind::kScrollScreen:
        ScrollUp(out, rows_);
        break;
    }
  }
  // Set every time: writing cells leaves the console's cursor where it was,
  // but the report's own output may have moved it.
  out.push_back(
      ConsoleOperation{Kind::kCursor, Cell(cursor.row, cursor.column)});
  return out;
}

}  // namespace zambrik
