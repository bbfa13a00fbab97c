#include "services/screen_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace zambrik {
namespace {

using namespace std::string_literals;

using Kind = ScreenChange::Kind;

/// Rows `from` to `to` of the screen, trailing blanks dropped so that the
/// expectations stay short.
std::vector<std::string> Rows(const ScreenModel& model, int from, int to) {
  std::vector<std::string> rows;
  for (int row = from; row <= to; ++row) {
    std::string text = model.RowText(static_cast<std::int16_t>(row));
    text.erase(text.find_last_not_of(' ') + 1);
    rows.push_back(text);
  }
  return rows;
}

/// The whole screen as one text: the rows of Rows() joined by '|', so that
/// "ab|cd|||" is 'ab' over 'cd' on a screen of five rows.
std::string Screen(const ScreenModel& model) {
  std::string screen;
  for (const std::string& row : Rows(model, 1, model.rows())) {
    screen += row + '|';
  }
  screen.pop_back();
  return screen;
}

struct Cursor {
  int row;
  int column;
  bool operator==(const Cursor& other) const {
    return row == other.row && column == other.column;
  }
};

std::ostream& operator<<(std::ostream& out, const Cursor& cursor) {
  return out << cursor.row << "," << cursor.column;
}

Cursor CursorOf(const ScreenModel& model) {
  return {model.cursor_row(), model.cursor_column()};
}

/// A small script on a 5 x 10 screen (window rows 1 to 4, last row 5):
/// `before` printed from 1,1, the cursor set to `at` unless it is 0,0, then
/// `text` printed; the screen and cursor expected after it.
struct Script {
  std::string before;
  Cursor at;
  std::string text;
  const char* screen;
  Cursor cursor;
};

void RunScripts(const std::vector<Script>& scripts) {
  for (const Script& s : scripts) {
    SCOPED_TRACE(testing::PrintToString(s.before) + " then " +
                 testing::PrintToString(s.text));
    ScreenModel model(5, 10, 1, 1);
    model.Print(s.before);
    if (s.at.row != 0) {
      model.SetCursor(static_cast<std::int16_t>(s.at.row),
                      static_cast<std::int16_t>(s.at.column));
    }
    model.Print(s.text);
    EXPECT_EQ(Screen(model), s.screen);
    EXPECT_EQ(CursorOf(model), s.cursor);
  }
}

constexpr Cursor kNoMove{0, 0};

/// Carries out `changes` on `grid` the way a host does: puts, scrolls of
/// rows 1 to rows - 1, clears of those rows; bells leave the cells alone.
void Replay(const std::vector<ScreenChange>& changes,
            std::vector<std::string>& grid) {
  const std::size_t window = grid.size() - 1;
  const std::string blank(grid[0].size(), ' ');
  for (const ScreenChange& change : changes) {
    switch (change.kind) {
      case Kind::kPut:
        grid.at(change.row - 1).at(change.column - 1) =
            static_cast<char>(change.glyph);
        break;
      case Kind::kScrollWindow:
        std::rotate(grid.begin(), grid.begin() + 1, grid.begin() + window);
        grid[window - 1] = blank;
        break;
      case Kind::kClearWindow:
        std::fill(grid.begin(), grid.begin() + window, blank);
        break;
      case Kind::kBell:
        break;
      case Kind::kScrollScreen:
        std::rotate(grid.begin(), grid.begin() + 1, grid.end());
        grid.back() = blank;
        break;
    }
  }
}

TEST(ScreenModelTest, StartsBlankWithTheCursorWhereAsked) {
  ScreenModel model(5, 10, 2, 7);
  EXPECT_EQ(Screen(model), "||||");
  EXPECT_EQ(model.RowText(3), "          ");  // trailing blanks kept
  EXPECT_EQ(CursorOf(model), (Cursor{2, 7}));
  EXPECT_TRUE(model.TakeChanges().empty());
}

TEST(ScreenModelTest, FitRule) {
  RunScripts({
      // Two bytes in the last two cells fit, three do not.
      {"", {1, 9}, "ab", "        ab||||", {1, 11}},
      {"", {1, 9}, "abc", "|abc|||", {2, 4}},
      // Control codes count like glyphs: three bytes in three cells fit,
      // four bells in three cells do not, though they put nothing.
      {"", {1, 8}, "ab\a", "       ab||||", {1, 10}},
      {"", {1, 8}, "\a\a\a\a", "||||", {2, 1}},
      // From the last column a right move and a glyph are two bytes.
      {"", {1, 10}, "\x1cX", "| X|||", {2, 3}},
      // In column 1 the rule never applies; the text wraps instead.
      {"", {1, 1}, "abcdefghijkl", "abcdefghij|kl|||", {2, 3}},
      // A pending wrap leaves no cell: any text ends the line first.
      {"abcdefghij", kNoMove, "k", "abcdefghij|k|||", {2, 2}},
  });
}

TEST(ScreenModelTest, FitRuleAtColumn79Of80) {
  ScreenModel model(25, 80, 1, 79);
  model.Print("abc");
  EXPECT_EQ(Rows(model, 1, 2), (std::vector<std::string>{"", "abc"}));
  EXPECT_EQ(CursorOf(model), (Cursor{2, 4}));
}

TEST(ScreenModelTest, FullRowLeavesAPendingWrap) {
  ScreenModel model(25, 80, 1, 1);
  const std::string line(80, 'x');
  model.Print(line);
  EXPECT_EQ(model.RowText(1), line);
  EXPECT_EQ(CursorOf(model), (Cursor{1, 81}));
  EXPECT_TRUE(model.wrap_pending());
  EXPECT_EQ(model.visible_column(), 80);
  // What CursorRow and CursorColumn report: where the next glyph goes.
  EXPECT_EQ(model.next_row(), 2);
  EXPECT_EQ(model.next_column(), 1);

  model.Print("z");
  EXPECT_EQ(Rows(model, 2, 2), (std::vector<std::string>{"z"}));
  EXPECT_EQ(CursorOf(model), (Cursor{2, 2}));
}

TEST(ScreenModelTest, PendingWrapOnTheWindowsBottomRow) {
  ScreenModel model(5, 10, 4, 1);
  model.Print("abcdefghij");
  EXPECT_EQ(CursorOf(model), (Cursor{4, 11}));
  EXPECT_EQ(model.next_row(), 4);  // the window scrolls and the row stays
  model.Print("k");
  EXPECT_EQ(Screen(model), "||abcdefghij|k|");
  EXPECT_EQ(CursorOf(model), (Cursor{4, 2}));
}

TEST(ScreenModelTest, LineEnds) {
  RunScripts({
      // PrintLine on the window's bottom row: the window scrolls, the
      // cursor stays on that row in column 1.
      {"top", {4, 1}, "bottom\r", "||bottom||", {4, 1}},
      // PrintLine on the last row: the window scrolls, the last row stays,
      // the cursor goes up into the window.
      {"top", {5, 1}, "last\r", "||||last", {4, 1}},
      // A glyph past the last column of the last row wraps the same way.
      {"", {5, 1}, "0123456789ab", "|||ab|0123456789", {4, 3}},
      {"", {1, 1}, "ab\ncd", "ab|cd|||", {2, 3}},
      {"", {1, 1}, "ab\rcd", "ab|cd|||", {2, 3}},
      {"", {1, 1}, "ab\r\ncd", "ab||cd||", {3, 3}},
  });
}

TEST(ScreenModelTest, PrintAndLineEndOnTheLastRow) {
  ScreenModel model(5, 10, 1, 1);
  for (const char* line : {"one", "two", "three", "four"}) {
    model.Print(line);
    model.EndLine();
  }
  // "four" was on the window's bottom row; its line end scrolled "one" away.
  EXPECT_EQ(Screen(model), "two|three|four||");
  EXPECT_EQ(CursorOf(model), (Cursor{4, 1}));
  model.SetCursor(5, 1);
  model.Print("last");
  model.EndLine();
  EXPECT_EQ(Screen(model), "three|four|||last");
  EXPECT_EQ(CursorOf(model), (Cursor{4, 1}));
}

TEST(ScreenModelTest, EveryByteButTheControlCodesIsAGlyph) {
  const std::vector<int> controls = {7, 9, 10, 11, 12, 13, 28, 29, 30, 31};
  for (int code = 0; code < 256; ++code) {
    if (std::find(controls.begin(), controls.end(), code) != controls.end()) {
      continue;
    }
    SCOPED_TRACE(code);
    ScreenModel model(5, 10, 2, 3);
    model.Print(std::string(1, static_cast<char>(code)));
    EXPECT_EQ(model.Cell(2, 3), code);
    EXPECT_EQ(CursorOf(model), (Cursor{2, 4}));
  }
}

TEST(ScreenModelTest, NulBackspaceEscapeAndUmlautAreStoredAsThemselves) {
  ScreenModel model(5, 10, 1, 1);
  model.Print("a\0\b\x1b\x84z"s);
  // BS does not move back, NUL is a cell of its own (shown empty).
  EXPECT_EQ(model.RowText(1), "a\0\b\x1b\x84z    "s);
  EXPECT_EQ(CursorOf(model), (Cursor{1, 7}));
}

TEST(ScreenModelTest, BellSoundsBetweenThePutsAndLeavesTheCursor) {
  ScreenModel model(5, 10, 1, 1);
  model.Print("a\ab");
  const std::vector<ScreenChange> changes = model.TakeChanges();
  ASSERT_EQ(changes.size(), 3u);
  EXPECT_EQ(changes[0].kind, Kind::kPut);
  EXPECT_EQ(changes[1].kind, Kind::kBell);
  EXPECT_EQ(changes[2].kind, Kind::kPut);
  EXPECT_EQ(changes[2].column, 2);  // the bell did not move the cursor
  EXPECT_TRUE(model.TakeChanges().empty());

  RunScripts({{"", {2, 1}, "abcdefghij\a", "|abcdefghij|||", {2, 11}}});
}

TEST(ScreenModelTest, Tab) {
  RunScripts({
      {"", {1, 1}, "ab\tc", "ab      c||||", {1, 10}},
      // It writes blanks over what was there, at least one.
      {"abcdefghij", {1, 4}, "\t", "abc     ij||||", {1, 9}},
      {"abcdefghij", {1, 8}, "\t", "abcdefg ij||||", {1, 9}},
      // Width 10 has no stop after 9: the end of the row stops the tab,
      // leaving a pending wrap.
      {"abcdefghij", {1, 9}, "\t", "abcdefgh||||", {1, 11}},
      // A wrap pending inside the text: the first blank ends the line, and
      // the tab goes on as from column 1.
      {"", {1, 1}, "abcdefghij\tx", "abcdefghij|        x|||", {2, 10}},
  });
}

TEST(ScreenModelTest, TabFromColumn79Of80LeavesAPendingWrap) {
  ScreenModel model(25, 80, 1, 79);
  model.Print("\t");
  EXPECT_EQ(CursorOf(model), (Cursor{1, 81}));
  EXPECT_EQ(model.Cell(1, 79), ' ');
  EXPECT_EQ(model.Cell(1, 80), ' ');
}

TEST(ScreenModelTest, HomeAndClear) {
  RunScripts({
      {"abc", kNoMove, "\vX", "Xbc||||", {1, 2}},
      {"", {5, 3}, "\vX", "X||||", {1, 2}},
      {"", {1, 1}, "abcdefghij\vX", "Xbcdefghij||||", {1, 2}},
      {"one\rtwo\rthree", {3, 2}, "\fX", "X||||", {1, 2}},
  });
}

TEST(ScreenModelTest, ClearLeavesTheLastRow) {
  ScreenModel model(5, 10, 1, 1);
  model.Print("one\rtwo");
  model.SetCursor(5, 1);
  model.Print("last");
  model.TakeChanges();
  model.Print("\f");
  EXPECT_EQ(Screen(model), "||||last");
  EXPECT_EQ(CursorOf(model), (Cursor{1, 1}));
  const std::vector<ScreenChange> changes = model.TakeChanges();
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].kind, Kind::kClearWindow);
}

TEST(ScreenModelTest, CursorRightAndLeft) {
  RunScripts({
      {"", {1, 3}, "\x1c", "||||", {1, 4}},
      {"", {1, 10}, "\x1c", "||||", {2, 1}},
      {"", {4, 10}, "\x1c", "||||", {4, 10}},  // the window's bottom row
      {"", {5, 10}, "\x1c", "||||", {5, 10}},  // the last row
      {"", {1, 5}, "\x1d", "||||", {1, 4}},
      {"", {2, 1}, "\x1d", "||||", {1, 10}},
      {"", {1, 1}, "\x1d", "||||", {1, 1}},  // the window's top row
      {"", {5, 1}, "\x1d", "||||", {4, 10}},
      // With a wrap pending inside the text the move starts from the
      // visible cursor in the last column.
      {"", {1, 1}, "abcdefghij\x1cX", "abcdefghij|X|||", {2, 2}},
      {"", {1, 1}, "abcdefghij\x1dX", "abcdefghXj||||", {1, 10}},
      // Hard case: on the window's bottom row the right move cannot leave
      // the row; it drops the pending wrap, and the next glyph overwrites
      // the last column instead of scrolling.
      {"", {4, 1}, "abcdefghij\x1cX", "|||abcdefghiX|", {4, 11}},
  });
}

TEST(ScreenModelTest, CursorUpAndDown) {
  RunScripts({
      {"", {3, 4}, "\x1e", "||||", {2, 4}},
      {"", {1, 4}, "\x1e", "||||", {1, 4}},
      {"", {5, 4}, "\x1e", "||||", {5, 4}},  // nothing on the last row
      {"", {2, 4}, "\x1f", "||||", {3, 4}},
      {"", {4, 4}, "\x1f", "||||", {4, 4}},  // not below the window
      {"", {5, 4}, "\x1f", "||||", {5, 4}},  // nothing on the last row
      // A pending wrap is dropped; the cursor stays in the last column.
      {"", {2, 1}, "abcdefghij\x1eX", "         X|abcdefghij|||", {1, 11}},
      {"", {1, 1}, "abcdefghij\x1fX", "abcdefghij|         X|||", {2, 11}},
      // On the last row they do nothing at all: the wrap stays pending.
      {"", {5, 1}, "abcdefghij\x1eX", "|||X|abcdefghij", {4, 2}},
  });
}

TEST(ScreenModelTest, SetCursorDropsAPendingWrapAndKeepsToTheScreen) {
  // One byte in the one cell left: no line end, the last column rewritten.
  RunScripts({{"abcdefghij", {1, 10}, "X", "abcdefghiX||||", {1, 11}}});

  // Out of range only through a caller that skipped the console's check.
  ScreenModel model(5, 10, 1, 1);
  model.SetCursor(0, 11);
  EXPECT_EQ(CursorOf(model), (Cursor{1, 10}));
  model.SetCursor(6, -1);
  EXPECT_EQ(CursorOf(model), (Cursor{5, 1}));
}

TEST(ScreenModelTest, StartOnTheLastRow) {
  ScreenModel model(5, 10, 5, 3);
  // Put one row higher at once, the scroll held back until the first use.
  EXPECT_EQ(CursorOf(model), (Cursor{4, 3}));
  EXPECT_TRUE(model.TakeChanges().empty());
  model.Print("");  // prints nothing, so it is no output yet
  EXPECT_TRUE(model.TakeChanges().empty());

  model.Print("x");
  std::vector<ScreenChange> changes = model.TakeChanges();
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0].kind, Kind::kScrollWindow);
  EXPECT_EQ(changes[1].kind, Kind::kPut);
  EXPECT_EQ(changes[1].row, 4);
  EXPECT_EQ(changes[1].column, 3);

  model.Print("y");  // only once
  changes = model.TakeChanges();
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].kind, Kind::kPut);
}

TEST(ScreenModelTest, StartOnTheLastRowScrollsAtTheFirstCursorMoveOrLineEnd) {
  struct Case {
    const char* why;
    void (*first)(ScreenModel&);
    long scrolls;
  };
  const Case cases[] = {
      {"SetCursor", [](ScreenModel& model) { model.SetCursor(2, 2); }, 1},
      // From the window's bottom row the line end scrolls a second time.
      {"EndLine", [](ScreenModel& model) { model.EndLine(); }, 2},
      {"bell", [](ScreenModel& model) { model.Print("\a"); }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ScreenModel model(5, 10, 5, 1);
    c.first(model);
    const std::vector<ScreenChange> changes = model.TakeChanges();
    ASSERT_FALSE(changes.empty());
    EXPECT_EQ(changes[0].kind, Kind::kScrollWindow);
    const auto scrolls = std::count_if(
        changes.begin(), changes.end(),
        [](const auto& change) { return change.kind == Kind::kScrollWindow; });
    EXPECT_EQ(scrolls, c.scrolls);
  }
}

// The line editor's Backspace: back to the start, twenty blanks and a line
// end, back to the start, the shortened line again.
void Backspace(ScreenModel& model, int start_row, int start_column,
               const std::string& line) {
  const auto row = static_cast<std::int16_t>(start_row);
  const auto column = static_cast<std::int16_t>(start_column);
  model.SetCursor(row, column);
  model.Print(std::string(20, ' '));
  model.EndLine();
  model.SetCursor(row, column);
  model.Print(line);
}

TEST(ScreenModelTest, BackspaceRedraw) {
  ScreenModel model(25, 80, 1, 1);
  model.Print("Type calc>");
  for (const char* key : {"3", "+", "5"}) model.Print(key);
  Backspace(model, 1, 11, "3+");
  EXPECT_EQ(Rows(model, 1, 2), (std::vector<std::string>{"Type calc>3+", ""}));
  EXPECT_EQ(CursorOf(model), (Cursor{1, 13}));
  model.Print("4");
  model.Print("\r");
  EXPECT_EQ(Rows(model, 1, 2), (std::vector<std::string>{"Type calc>3+4", ""}));
  EXPECT_EQ(CursorOf(model), (Cursor{2, 1}));
}

TEST(ScreenModelTest, BackspaceRedrawOnTheWindowsBottomRow) {
  ScreenModel model(25, 80, 23, 1);
  model.Print("above");
  model.EndLine();
  model.Print("Type calc>");
  model.Print("3");
  model.Print("+");
  // Each Backspace blanks the line, and its line end scrolls the window: the
  // prompt moves up, and the line is redrawn below it at the saved row and
  // column.
  Backspace(model, 24, 11, "3");
  EXPECT_EQ(
      Rows(model, 22, 25),
      (std::vector<std::string>{"above", "Type calc>", "          3", ""}));
  EXPECT_EQ(CursorOf(model), (Cursor{24, 12}));
  Backspace(model, 24, 11, "");
  EXPECT_EQ(Rows(model, 21, 25),
            (std::vector<std::string>{"above", "Type calc>", "", "", ""}));
  EXPECT_EQ(CursorOf(model), (Cursor{24, 11}));
}

TEST(ScreenModelTest, BackspaceRedrawOfALongLineLeavesItsLastCharacter) {
  // Only twenty cells are blanked: the removed 25th character stays.
  ScreenModel model(25, 80, 1, 1);
  model.Print("Type calc>");
  const std::string typed = "ABCDEFGHIJKLMNOPQRSTUVWXY";
  for (const char key : typed) model.Print(std::string(1, key));
  Backspace(model, 1, 11, typed.substr(0, 24));
  EXPECT_EQ(Rows(model, 1, 2),
            (std::vector<std::string>{"Type calc>" + typed, ""}));
  EXPECT_EQ(CursorOf(model), (Cursor{1, 35}));
}

TEST(ScreenModelTest, BackspaceRedrawNearTheRightEdge) {
  // Twenty blanks from column 75 do not fit: the fit rule puts them on the
  // next row, and the line end after them goes one row further. The typed
  // '2' at column 76 is left standing.
  ScreenModel model(25, 80, 1, 75);
  model.Print("1");
  model.Print("2");
  model.SetCursor(2, 1);
  model.Print("second");
  Backspace(model, 1, 75, "1");
  EXPECT_EQ(Rows(model, 1, 3),
            (std::vector<std::string>{std::string(74, ' ') + "12", "", ""}));
  EXPECT_EQ(CursorOf(model), (Cursor{1, 76}));
}

TEST(ScreenModelTest, ReplayedChangesGiveTheModelsCells) {
  // Starts on the last row so the start-up scroll is among the changes; the
  // changes are taken in batches, as the console takes them per call.
  ScreenModel model(5, 10, 5, 4);
  std::vector<std::string> grid(5, std::string(10, ' '));
  std::vector<ScreenChange> all;
  const auto replay = [&] {
    const std::vector<ScreenChange> changes = model.TakeChanges();
    Replay(changes, grid);
    all.insert(all.end(), changes.begin(), changes.end());
  };
  const std::vector<std::string> script = {
      "hello",
      "\tworld, this wraps past the edge",
      "\a\x84\0\b\x1b"s,
      "\r\n\n",
      "0123456789",
      "\x1c\x1c\x1dX",
      "\x1e\x1e\x1fY",
      "\vtop\x1f\x1f\x1f\x1f\x1f\x1f\x1c\x1c\x1cZ",
      "\f",
      "after the clear\rrow\rrow\rrow\rrow",
      "abcdefghij\tk",
  };
  for (std::size_t i = 0; i < script.size(); ++i) {
    model.Print(script[i]);
    if (i % 3 == 0) model.EndLine();
    if (i == 4) {
      model.SetCursor(5, 7);
      model.Print("last");  // fills the last row up to a pending wrap
    }
    if (i % 2 == 1) replay();
  }
  replay();
  for (std::int16_t row = 1; row <= 5; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(grid[row - 1], model.RowText(row));
  }
  // The script reaches every kind of change and leaves text on every row, so
  // a lost or misplaced change would show.
  for (const Kind kind :
       {Kind::kPut, Kind::kScrollWindow, Kind::kClearWindow, Kind::kBell}) {
    EXPECT_TRUE(std::any_of(all.begin(), all.end(), [kind](const auto& c) {
      return c.kind == kind;
    })) << static_cast<int>(kind);
  }
  for (const std::string& row : Rows(model, 1, 5)) EXPECT_FALSE(row.empty());
  // Only the error report's path scrolls the whole screen.
  EXPECT_TRUE(std::none_of(all.begin(), all.end(), [](const auto& c) {
    return c.kind == Kind::kScrollScreen;
  }));
}

// --- The error report's path: how DOS wrote characters --------------------

TEST(ScreenModelTeletypeTest, LineEndsAndTheLastColumn) {
  ScreenModel model(3, 10, 1, 9);
  model.WriteTeletype("ab\r\nc");
  // A character in the last column moves the cursor on to the next row;
  // CR LF then goes to column 1 of the row after.
  EXPECT_EQ(Screen(model), "        ab||c");
  EXPECT_EQ(CursorOf(model), (Cursor{3, 2}));
  const std::vector<ScreenChange> changes = model.TakeChanges();
  ASSERT_EQ(changes.size(), 3u);
  EXPECT_EQ(changes[1].row, 1);
  EXPECT_EQ(changes[1].column, 10);
  EXPECT_EQ(changes[2].row, 3);
  EXPECT_EQ(changes[2].column, 1);
}

TEST(ScreenModelTeletypeTest, LineFeedOnTheLastRowScrollsTheWholeScreen) {
  ScreenModel model(3, 10, 1, 1);
  model.Print("top");
  model.SetCursor(3, 1);
  model.Print("last");
  model.TakeChanges();
  model.WriteTeletype("\r\n\r\nx");
  // The last row goes up with the rest, unlike a line end of Print.
  EXPECT_EQ(Screen(model), "last||x");
  EXPECT_EQ(CursorOf(model), (Cursor{3, 2}));
  const std::vector<ScreenChange> changes = model.TakeChanges();
  ASSERT_EQ(changes.size(), 3u);
  EXPECT_EQ(changes[0].kind, Kind::kScrollScreen);
  EXPECT_EQ(changes[1].kind, Kind::kScrollScreen);
  EXPECT_EQ(changes[2].kind, Kind::kPut);
}

// Only CR, LF and BEL act; every other byte, the model's control codes
// included, is a glyph, and there is no fit rule.
TEST(ScreenModelTeletypeTest, OtherBytesAreGlyphs) {
  ScreenModel model(5, 10, 2, 8);
  model.WriteTeletype("\t\v\f\x1C\0\x07z"s);
  EXPECT_EQ(Rows(model, 2, 3),
            (std::vector<std::string>{"       \t\v\f", "\x1C\0z"s}));
  EXPECT_EQ(CursorOf(model), (Cursor{3, 4}));
  const std::vector<ScreenChange> changes = model.TakeChanges();
  EXPECT_EQ(std::count_if(changes.begin(), changes.end(),
                          [](const auto& c) { return c.kind == Kind::kBell; }),
            1);
}

// It starts where the visible cursor stands: in the last column while a wrap
// is pending; after a start on the last row, on the row above it, and the
// window's start-up scroll does not come first.
TEST(ScreenModelTeletypeTest, StartsFromTheVisibleCursor) {
  ScreenModel full(5, 10, 1, 1);
  full.Print("0123456789");
  full.WriteTeletype("X");
  EXPECT_EQ(Rows(full, 1, 2), (std::vector<std::string>{"012345678X", ""}));
  EXPECT_EQ(CursorOf(full), (Cursor{2, 1}));

  ScreenModel last(5, 10, 5, 1);
  last.WriteTeletype("\r\nreport");
  EXPECT_EQ(Screen(last), "||||report");
  const std::vector<ScreenChange> changes = last.TakeChanges();
  EXPECT_TRUE(std::none_of(changes.begin(), changes.end(), [](const auto& c) {
    return c.kind == Kind::kScrollWindow;
  }));
}

}  // namespace
}  // namespace zambrik

namespace zambrik {
namespace {

/// Carries out `changes` on `grid`, rows of `width` cells, as a host does.
void CarryOut(const std::vector<ScreenChange>& changes,
              std::vector<std::string>& grid) {
  const std::string blank(grid[0].size(), ' ');
  for (const ScreenChange& change : changes) {
    switch (change.kind) {
      case ScreenChange::Kind::kPut:
        grid[static_cast<std::size_t>(change.row - 1)]
            [static_cast<std::size_t>(change.column - 1)] =
                static_cast<char>(change.glyph);
        break;
      case ScreenChange::Kind::kScrollWindow:
        grid.erase(grid.begin());
        grid.insert(grid.end() - 1, blank);
        break;
      case ScreenChange::Kind::kScrollScreen:
        grid.erase(grid.begin());
        grid.push_back(blank);
        break;
      case ScreenChange::Kind::kClearWindow:
        std::fill(grid.begin(), grid.end() - 1, blank);
        break;
      case ScreenChange::Kind::kBell:
        break;
    }
  }
}

// The cells the model keeps are those its changes give a blank screen,
// whatever the program prints: glyphs, every control code, cursor moves,
// the teletype's path, on screens from 2 rows and 1 column up, in many
// random mixes.
TEST(ScreenModelTest, CellsAreWhatTheChangesGive) {
  std::uint64_t seed = 12345;
  const auto below = [&seed](unsigned bound) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<unsigned>((seed >> 33) % bound);
  };
  const unsigned char controls[] = {7, 9, 10, 11, 12, 13, 28, 29, 30, 31};
  for (int round = 0; round < 300; ++round) {
    const auto rows = static_cast<std::int16_t>(2 + below(8));
    const auto width = static_cast<std::int16_t>(1 + below(150));
    ScreenModel screen(rows, width, static_cast<std::int16_t>(1 + below(rows)),
                       static_cast<std::int16_t>(1 + below(width)));
    std::vector<std::string> grid(static_cast<std::size_t>(rows),
                                  std::string(width, ' '));
    for (int step = 0; step < 40; ++step) {
      std::string text;
      const unsigned length = below(200);
      for (unsigned i = 0; i < length; ++i) {
        text += below(4) == 0 ? static_cast<char>(controls[below(10)])
                              : static_cast<char>('a' + below(26));
      }
      switch (below(8)) {
        case 0:
          screen.EndLine();
          break;
        case 1:
          screen.SetCursor(static_cast<std::int16_t>(1 + below(rows)),
                           static_cast<std::int16_t>(1 + below(width)));
          break;
        case 2:
          screen.WriteTeletype(text);
          break;
        default:
          screen.Print(text);
          break;
      }
      CarryOut(screen.TakeChanges(), grid);
      for (std::int16_t row = 1; row <= rows; ++row) {
        ASSERT_EQ(screen.RowText(row), grid[static_cast<std::size_t>(row - 1)])
            << "round " << round << ", step " << step << ", row " << row;
      }
    }
  }
}

// The largest screen takes the memory of what is written on it: the run's
// lines, a line written in every row at the far end of the rows, the window
// scrolled and cleared; the cells read back as written.
TEST(ScreenModelTest, LargestScreenHoldsWhatIsWritten) {
  constexpr std::int16_t kRows = 32767;
  constexpr std::int16_t kWidth = 32766;
  ScreenModel screen(kRows, kWidth, kRows, 1);
  ASSERT_TRUE(screen.has_cells());
  screen.Print("3 + 4 = 7");
  screen.EndLine();
  EXPECT_EQ(screen.Cell(kRows - 2, 1), '3');
  // In every row of the window, at the last column.
  for (std::int16_t row = 1; row < kRows; ++row) {
    screen.SetCursor(row, kWidth);
    screen.Print("x");
  }
  EXPECT_EQ(screen.Cell(1, kWidth), 'x');
  EXPECT_EQ(screen.Cell(kRows - 2, kWidth), 'x');
  EXPECT_EQ(screen.Cell(kRows - 2, 1), '3');
  EXPECT_EQ(screen.Cell(kRows - 2, kWidth - 1), ' ');
  screen.EndLine();
  EXPECT_EQ(screen.Cell(kRows - 3, 1), '3');
  screen.Print("\x0c");
  EXPECT_EQ(screen.Cell(kRows - 3, 1), ' ');
  EXPECT_EQ(screen.RowText(1), std::string(kWidth, ' '));
  screen.TakeChanges();
}

}  // namespace
}  // namespace zambrik
