#include "platform/terminal_renderer.h"

#include <gtest/gtest.h>

#include "platform/teletype.h"

namespace zambrik {
namespace {

using Kind = ScreenChange::Kind;

ScreenChange Put(std::int16_t row, std::int16_t column, unsigned char glyph) {
  return ScreenChange{Kind::kPut, row, column, glyph};
}

TEST(TerminalRenderer, BeginAndEndSetAndGiveBackTheWindow) {
  const TerminalRenderer renderer(25, 80);
  EXPECT_EQ(renderer.Begin(), "\x1b[?7l\x1b[1;24r");
  EXPECT_EQ(renderer.End({24, 1}), "\x1b[r\x1b[?7h\x1b[24;1H");
}

TEST(TerminalRenderer, ConsecutiveCellsNeedOneCursorMove) {
  TerminalRenderer renderer(25, 80);
  EXPECT_EQ(
      renderer.Render({Put(3, 5, 'a'), Put(3, 6, 'b'), Put(4, 1, 'c')}, {4, 2}),
      "\x1b[3;5Hab\x1b[4;1Hc");
}

// Control and upper-half bytes go out as their pictures in UTF-8, never as
// control characters: no byte of a user's text acts on the terminal.
TEST(TerminalRenderer, GlyphsAreUtf8Pictures) {
  TerminalRenderer renderer(25, 80);
  EXPECT_EQ(renderer.Render({Put(1, 1, 0x1B), Put(1, 2, 0x00), Put(1, 3, 0x84),
                             Put(1, 4, 0x07), Put(1, 5, 0x7F)},
                            {1, 6}),
            "\x1b[1;1H\u2190 \u00e4\u2022\u2302");
}

TEST(TerminalRenderer, LastColumnKeepsTheCursorThere) {
  TerminalRenderer renderer(25, 80);
  // Without autowrap the terminal's cursor stays in column 80, so the next
  // cell in column 1 of the next row needs a move.
  EXPECT_EQ(renderer.Render({Put(2, 80, 'x'), Put(3, 1, 'y')}, {3, 2}),
            "\x1b[2;80Hx\x1b[3;1Hy");
}

TEST(TerminalRenderer, ScrollClearAndBell) {
  TerminalRenderer renderer(5, 10);
  EXPECT_EQ(renderer.Render(
                {ScreenChange{Kind::kScrollWindow}, ScreenChange{Kind::kBell}},
                {4, 1}),
            "\x1b[4;1H\n\a\x1b[4;1H");
  EXPECT_EQ(renderer.Render({ScreenChange{Kind::kClearWindow}}, {1, 1}),
            "\x1b[1;1H\x1b[2K\x1b[2;1H\x1b[2K\x1b[3;1H\x1b[2K\x1b[4;1H\x1b[2K"
            "\x1b[1;1H");
  EXPECT_EQ(renderer.Render({ScreenChange{Kind::kScrollScreen}}, {5, 1}),
            "\x1b[5;1H\n\x1b[5;1H");
}

TEST(Teletype, LineEndsAndTheLastColumn) {
  ScreenPosition cursor{1, 9};
  const auto changes = TeletypeChanges("ab\r\nc", cursor, 3, 10);
  ASSERT_EQ(changes.size(), 3u);
  EXPECT_EQ(changes[0].row, 1);
  EXPECT_EQ(changes[0].column, 9);
  // A character in the last column moves the cursor on to the next row.
  EXPECT_EQ(changes[1].row, 1);
  EXPECT_EQ(changes[1].column, 10);
  EXPECT_EQ(changes[2].row, 3);
  EXPECT_EQ(changes[2].column, 1);
  EXPECT_EQ(cursor.row, 3);
  EXPECT_EQ(cursor.column, 2);
}

TEST(Teletype, LineFeedOnTheLastRowScrollsTheWholeScreen) {
  ScreenPosition cursor{3, 4};
  const auto changes = TeletypeChanges("\r\n\r\n", cursor, 3, 10);
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0].kind, Kind::kScrollScreen);
  EXPECT_EQ(changes[1].kind, Kind::kScrollScreen);
  EXPECT_EQ(cursor.row, 3);
  EXPECT_EQ(cursor.column, 1);
}

}  // namespace
}  // namespace zambrik
