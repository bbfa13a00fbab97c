#include "platform/posix/terminal_renderer.h"

#include <gtest/gtest.h>

#include <string>

namespace zambrik {
namespace {

using Kind = ScreenChange::Kind;

ScreenChange Put(std::int16_t row, std::int16_t column, unsigned char glyph) {
  return ScreenChange{Kind::kPut, row, column, glyph};
}

std::string Bytes(const FixedSequence& sequence) {
  return std::string(sequence.data(), sequence.size());
}

TEST(TerminalRenderer, TakeAndGiveBackTheTerminal) {
  const TerminalRenderer renderer(25, 80);
  EXPECT_EQ(renderer.Begin(), "\x1b[?7l\x1b[1;24r");
  EXPECT_EQ(renderer.region_bottom(), 24);
  EXPECT_EQ(Bytes(TakeTerminal(24)), "\x1b[?7l\x1b[1;24r");
  FixedSequence given_back = GiveBackTerminal();
  given_back.AppendCursorTo({24, 1});
  EXPECT_EQ(Bytes(given_back), "\x1b[r\x1b[?7h\x1b[24;1H");
  FixedSequence taken_again = TakeTerminal(32766);
  taken_again.AppendCursorTo({32767, 32767});
  EXPECT_EQ(Bytes(taken_again), "\x1b[?7l\x1b[1;32766r\x1b[32767;32767H");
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
}

// The error report scrolls the whole screen: the window's scroll region goes
// first, and comes back before the window scrolls again.
TEST(TerminalRenderer, WholeScreenScrollGivesTheRegionBack) {
  TerminalRenderer renderer(5, 10);
  EXPECT_EQ(renderer.Render({ScreenChange{Kind::kScrollScreen},
                             ScreenChange{Kind::kScrollScreen}},
                            {5, 1}),
            "\x1b[r\x1b[5;1H\n\x1b[5;1H\n\x1b[5;1H");
  EXPECT_EQ(renderer.region_bottom(), 5);
  EXPECT_EQ(renderer.Render({ScreenChange{Kind::kScrollWindow}}, {4, 1}),
            "\x1b[1;4r\x1b[4;1H\n\x1b[4;1H");
  EXPECT_EQ(renderer.region_bottom(), 4);
}

// Without the run's modes (a run in the background) no sequence sets a
// scroll region: the window scrolls with the whole screen from its last row,
// and after the last column, where autowrap may have carried the terminal's
// cursor on, the next cell is placed anew.
TEST(TerminalRenderer, WithoutTheModesNothingChangesAMode) {
  TerminalRenderer renderer(5, 10);
  renderer.UseModes(false);
  EXPECT_EQ(renderer.Render({Put(4, 10, 'x'), Put(4, 10, 'y'),
                             ScreenChange{Kind::kScrollWindow},
                             ScreenChange{Kind::kScrollScreen}},
                            {4, 1}),
            "\x1b[4;10Hx\x1b[4;10Hy\x1b[5;1H\n\x1b[5;1H\n\x1b[4;1H");
  EXPECT_EQ(renderer.region_bottom(), 4);
}

}  // namespace
}  // namespace zambrik
