#include "platform/windows/console_renderer.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/utf8.h"

namespace zambrik {
namespace {

using Kind = ConsoleOperation::Kind;
using Operations = std::vector<ConsoleOperation>;

ScreenChange Put(std::int16_t row, std::int16_t column, unsigned char glyph) {
  return ScreenChange{ScreenChange::Kind::kPut, row, column, glyph};
}

ConsoleOperation Write(std::int16_t x, std::int16_t y, std::u16string cells) {
  return ConsoleOperation{Kind::kWrite, {x, y}, {}, std::move(cells)};
}

ConsoleOperation Scroll(CellRect block, std::int16_t x, std::int16_t y) {
  return ConsoleOperation{Kind::kScroll, {x, y}, block, {}};
}

ConsoleOperation Blank(CellRect block) {
  return ConsoleOperation{Kind::kBlank, {}, block, {}};
}

ConsoleOperation Cursor(std::int16_t x, std::int16_t y) {
  return ConsoleOperation{Kind::kCursor, {x, y}, {}, {}};
}

// The operations one a line, for a readable difference.
std::string Text(const Operations& operations) {
  std::ostringstream out;
  for (const ConsoleOperation& op : operations) {
    switch (op.kind) {
      case Kind::kWrite: {
        std::string cells;
        for (const char16_t c : op.cells) AppendUtf8(cells, c);
        out << "write (" << op.at.x << "," << op.at.y << ") \"" << cells
            << "\"";
        break;
      }
      case Kind::kScroll:
      case Kind::kBlank:
        out << (op.kind == Kind::kScroll ? "scroll" : "blank") << " ["
            << op.block.left << "," << op.block.top << " - " << op.block.right
            << "," << op.block.bottom << "]";
        if (op.kind == Kind::kScroll) {
          out << " to (" << op.at.x << "," << op.at.y << ")";
        }
        break;
      case Kind::kBell:
        out << "bell";
        break;
      case Kind::kCursor:
        out << "cursor (" << op.at.x << "," << op.at.y << ")";
        break;
    }
    out << "\n";
  }
  return out.str();
}

TEST(ConsoleRenderer, CellsInARowGoOutAsOneWrite) {
  const ConsoleRenderer renderer(25, 80, {0, 0});
  EXPECT_EQ(Text(renderer.Render({Put(3, 5, 'a'), Put(3, 6, 'b'),
                                  Put(3, 8, 'c'), Put(4, 9, 'd')},
                                 {4, 10})),
            Text({Write(4, 2, u"ab"), Write(7, 2, u"c"), Write(8, 3, u"d"),
                  Cursor(9, 3)}));
}

// The window shows the screen from the buffer's row 120, as a console with a
// long history does; every coordinate is the buffer's.
TEST(ConsoleRenderer, CoordinatesAreTheBuffersBelowTheWindowsTop) {
  const ConsoleRenderer renderer(25, 80, {0, 120});
  EXPECT_EQ(Text(renderer.Render({Put(1, 1, 'x')}, {25, 80})),
            Text({Write(0, 120, u"x"), Cursor(79, 144)}));
}

// Control and upper-half bytes are their pictures: no byte acts on the
// console, and byte 0 is an empty cell.
TEST(ConsoleRenderer, CellsShowGlyphs) {
  const ConsoleRenderer renderer(25, 80, {0, 0});
  EXPECT_EQ(
      Text(renderer.Render({Put(1, 1, 0x07), Put(1, 2, 0x0A), Put(1, 3, 0x00),
                            Put(1, 4, 0x84), Put(1, 5, 0x7F), Put(1, 6, 0x1B)},
                           {1, 7})),
      Text({Write(0, 0, u"\u2022\u25D9 ä\u2302\u2190"), Cursor(6, 0)}));
}

// The text window's rows 2 to 24 move onto row 1 and row 24 becomes blank;
// the last row stays.
TEST(ConsoleRenderer, ScrollingTheWindowMovesItsLowerRowsUp) {
  const ConsoleRenderer renderer(25, 80, {0, 10});
  EXPECT_EQ(Text(renderer.Render(
                {ScreenChange{ScreenChange::Kind::kScrollWindow}}, {24, 1})),
            Text({Scroll({0, 11, 79, 33}, 0, 10), Cursor(0, 33)}));
}

TEST(ConsoleRenderer, ScrollingTheScreenMovesEveryRowUp) {
  const ConsoleRenderer renderer(25, 80, {0, 0});
  EXPECT_EQ(Text(renderer.Render(
                {ScreenChange{ScreenChange::Kind::kScrollScreen}}, {25, 1})),
            Text({Scroll({0, 1, 79, 24}, 0, 0), Cursor(0, 24)}));
}

TEST(ConsoleRenderer, ClearBlanksTheTextWindow) {
  const ConsoleRenderer renderer(25, 80, {0, 0});
  EXPECT_EQ(Text(renderer.Render(
                {ScreenChange{ScreenChange::Kind::kClearWindow}}, {1, 1})),
            Text({Blank({0, 0, 79, 23}), Cursor(0, 0)}));
}

// On a screen of two rows the text window is one row: it has nothing to
// move, it only becomes blank.
TEST(ConsoleRenderer, AOneRowWindowScrollsByBlanking) {
  const ConsoleRenderer renderer(2, 10, {0, 0});
  EXPECT_EQ(
      Text(renderer.Render({ScreenChange{ScreenChange::Kind::kScrollWindow},
                            ScreenChange{ScreenChange::Kind::kClearWindow}},
                           {1, 1})),
      Text({Blank({0, 0, 9, 0}), Blank({0, 0, 9, 0}), Cursor(0, 0)}));
}

TEST(ConsoleRenderer, OrderIsKept) {
  const ConsoleRenderer renderer(5, 10, {0, 0});
  EXPECT_EQ(
      Text(renderer.Render(
          {Put(4, 1, 'a'), Put(4, 2, 'b'),
           ScreenChange{ScreenChange::Kind::kBell}, Put(4, 3, 'c'),
           ScreenChange{ScreenChange::Kind::kScrollWindow}, Put(4, 1, 'd')},
          {4, 2})),
      Text({Write(0, 3, u"ab"), ConsoleOperation{Kind::kBell},
            Write(2, 3, u"c"), Scroll({0, 1, 9, 3}, 0, 0), Write(0, 3, u"d"),
            Cursor(1, 3)}));
}

// The report's own path on the last row: its line end scrolls the whole
// screen.
// The report's line end on the last row: the whole screen moves up, its
// last row too.
TEST(ConsoleRenderer, ReportOnTheLastRowScrollsTheScreen) {
  const ScreenPosition cursor{5, 1};
  const std::vector<ScreenChange> changes = {
      Put(5, 1, 'a'), Put(5, 2, 'b'),
      ScreenChange{ScreenChange::Kind::kScrollScreen}};
  const ConsoleRenderer renderer(5, 10, {0, 0});
  EXPECT_EQ(
      Text(renderer.Render(changes, cursor)),
      Text({Write(0, 4, u"ab"), Scroll({0, 1, 9, 4}, 0, 0), Cursor(0, 4)}));
}

}  // namespace
}  // namespace zambrik
