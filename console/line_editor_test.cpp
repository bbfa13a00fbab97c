#include "console/line_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "errors/stop_testing.h"
#include "platform/simulated/machine.h"
#include "services/run_services.h"

namespace zambrik {
namespace {

/// Twenty blanks and a line end: the Backspace redraw's blanking.
const std::string kBlanking = std::string(20, ' ') + "\r\n";

struct EditCase {
  std::string input;   // redirected standard input
  Text line;           // what ReadInputLine gives
  std::string output;  // the echo on redirected output
};

/// Runs ReadInputLine on `input` after `before` has been printed.
Text ReadLineOn(SimulatedMachine& machine, const std::string& input,
                const std::string& before = std::string()) {
  ThrowingStopHandler stop;
  RunServices services(machine);
  machine.input = input;
  services.console_service().PrintText(before);
  return ReadInputLine(services.console_service());
}

void ExpectEdits(const EditCase* begin, const EditCase* end) {
  for (const EditCase* c = begin; c != end; ++c) {
    SCOPED_TRACE(testing::PrintToString(c->input));
    SimulatedMachine machine;
    EXPECT_EQ(ReadLineOn(machine, c->input), c->line);
    EXPECT_EQ(machine.output, c->output);
  }
}

TEST(ReadInputLine, EnterEndsTheLine) {
  const EditCase kCases[] = {
      {"sqr 2\r", "SQR 2", "SQR 2\r\n"},
      {"3+4\r", "3+4", "3+4\r\n"},
      {"\r", "", "\r\n"},
      // Blanks are kept as typed.
      {" \r", " ", " \r\n"},
      // Only CR is Enter: a LF (Ctrl+J) joins the line and its echo ends
      // the screen line.
      {"1\n2\r", "1\n2", "1\r\n2\r\n"},
      {"\n\r", "\n", "\r\n\r\n"},
  };
  ExpectEdits(std::begin(kCases), std::end(kCases));
}

TEST(ReadInputLine, LettersInUpperCase) {
  const EditCase kCases[] = {
      {"abcxyz\r", "ABCXYZ", "ABCXYZ\r\n"},
      {"AbC\r", "ABC", "ABC\r\n"},
      // 'ä' (0x84) and 'ß' (0xE1) are no letters a to z: left as they are,
      // in the line and the echo.
      {"\x84\r", "\x84", "\x84\r\n"},
      {"\x84"
       "b\r",
       "\x84"
       "B",
       "\x84"
       "B\r\n"},
      {"\xE1\r", "\xE1", "\xE1\r\n"},
  };
  ExpectEdits(std::begin(kCases), std::end(kCases));
}

TEST(ReadInputLine, EscapeAbandonsTheLine) {
  const EditCase kCases[] = {
      // The Escape is echoed (its byte on redirected output).
      {"\x1B", "", "\x1B"},
      {"abc\x1B", "", "ABC\x1B"},
      {"3+4\b\x1B", "", "3+4" + kBlanking + "3+\x1B"},
  };
  ExpectEdits(std::begin(kCases), std::end(kCases));
}

// The rest after Escape or Enter is not read.
TEST(ReadInputLine, StopsReadingAtTheEnd) {
  const struct {
    std::string input;
    Text line;
    int next;  // the next byte of the input, -1 when none is left
  } kCases[] = {
      // '3+4' CR LF: the LF is never read.
      {"3+4\r\n", "3+4", '\n'},
      {"3+4\r", "3+4", -1},
      {"\x1B"
       "def\r",
       "", 'd'},
      {"a\rb", "A", 'b'},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.input));
    SimulatedMachine machine;
    EXPECT_EQ(ReadLineOn(machine, c.input), c.line);
    EXPECT_EQ(machine.ReadInputByte(), c.next);
  }
}

// Backspace removes the last character, blanks twenty cells from the start,
// ends the line, and shows the line again from the start.
TEST(ReadInputLine, BackspaceRedraws) {
  const EditCase kCases[] = {
      {"3+5\b4\r", "3+4", "3+5" + kBlanking + "3+" + "4\r\n"},
      // On an empty line nothing is removed; the redraw still comes.
      {"\b\r", "", kBlanking + "\r\n"},
      {"\b\b3\r", "3", kBlanking + kBlanking + "3\r\n"},
      {"ab\b\b\r", "", "AB" + kBlanking + "A" + kBlanking + "\r\n"},
      {"ab\b\b\bc\r", "C",
       "AB" + kBlanking + "A" + kBlanking + kBlanking + "C\r\n"},
      // A line longer than twenty characters: the blanking covers only
      // twenty cells, the line is one shorter.
      {std::string(25, 'a') + "\b\r", Text(24, 'A'),
       std::string(25, 'A') + kBlanking + std::string(24, 'A') + "\r\n"},
      // A NUL and a letter, as an extended key gives them; Backspace
      // removes only the letter.
      {std::string("\0K\b\r", 4), std::string("\0", 1),
       "K" + kBlanking + "\r\n"},
      // Backspace is the character 8 only; DEL is an ordinary key here.
      {"a\x7F\r", "A\x7F", "A\x7F\r\n"},
  };
  ExpectEdits(std::begin(kCases), std::end(kCases));
}

// Every other key joins the line as it comes; its echo goes out as the
// console service writes it (a NUL is not written to redirected output).
TEST(ReadInputLine, ControlCharactersJoinTheLine) {
  const EditCase kCases[] = {
      {"a\tb\r", "A\tB", "A\tB\r\n"},
      {"\x07\r", "\x07", "\x07\r\n"},
      {"\x0C\r", "\x0C", "\x0C\r\n"},
      {std::string("\0K\r", 3), std::string("\0K", 2), "K\r\n"},
      // Redirected, a NUL and a letter come as two keys; the letter is
      // upper-cased.
      {std::string("\0k\r", 3), std::string("\0K", 2), "K\r\n"},
      {"\x1A\r", "\x1A", "\x1A\r\n"},
  };
  ExpectEdits(std::begin(kCases), std::end(kCases));
}

// After the prompt the redraw starts in the prompt's column.
TEST(ReadInputLine, RedrawFromThePromptColumn) {
  SimulatedMachine machine;
  EXPECT_EQ(ReadLineOn(machine, "3+5\b4\r", "Type calc>"), "3+4");
  EXPECT_EQ(machine.output, "Type calc>3+5" + kBlanking + "3+4\r\n");
}

// Redirected, the column is still counted for the fit rule: the twenty blanks
// do not fit from column 70, so a line end comes first.
TEST(ReadInputLine, BlankingFollowsTheFitRule) {
  SimulatedMachine machine;
  const std::string before(69, '.');
  EXPECT_EQ(ReadLineOn(machine, "x\b\r", before), "");
  EXPECT_EQ(machine.output, before + "X" + "\r\n" + kBlanking + "\r\n");
}

// Past the width, each echoed key is preceded by a line end.
TEST(ReadInputLine, EchoPastTheWidth) {
  SimulatedMachine machine;
  const std::string typed(82, 'a');
  EXPECT_EQ(ReadLineOn(machine, typed + "\r"), Text(82, 'A'));
  EXPECT_EQ(machine.output, std::string(80, 'A') + "\r\nAA\r\n");
}

// Input that runs out before Enter or Escape ends the run with status 0.
TEST(ReadInputLine, InputRunningOutEndsTheRun) {
  for (const char* input : {"", "3+4", "3+4\n", "\b"}) {
    SCOPED_TRACE(testing::PrintToString(std::string(input)));
    SimulatedMachine machine;
    try {
      ReadLineOn(machine, input);
      ADD_FAILURE() << "ReadInputLine came back";
    } catch (const ProgramExit& exit) {
      EXPECT_EQ(exit.status, 0);
    }
    EXPECT_EQ(machine.exit_status, 0);
  }
}

// On the screen
// -----------------------------------------------------------------

/// The keys that type `text`, a character each (Backspace is character 8).
std::vector<PcKey> Typed(const std::string& text) {
  std::vector<PcKey> keys;
  for (const char c : text) keys.push_back(CharacterKey(c));
  return keys;
}

/// Runs ReadInputLine with standard input and output the console: the prompt
/// printed at `start`, then the `keys`, all typed at once.
Text ReadLineOnScreen(SimulatedMachine& machine, const std::vector<PcKey>& keys,
                      ScreenPosition start = ScreenPosition{1, 1}) {
  ThrowingStopHandler stop;
  machine.input_is_console = true;
  machine.output_is_console = true;
  machine.start_cursor = start;
  for (const PcKey& key : keys) machine.keys.push_back({0, key});
  RunServices services(machine);
  services.console_service().PrintText("Type calc>");
  return ReadInputLine(services.console_service());
}

const std::string kPromptRow = "Type calc>";

TEST(ReadInputLineOnScreen, TypedLineFollowsThePrompt) {
  SimulatedMachine machine;
  EXPECT_EQ(ReadLineOnScreen(machine, Typed("sqr 2\r")), "SQR 2");
  EXPECT_EQ(machine.ScreenRow(1), kPromptRow + "SQR 2");
  EXPECT_EQ(machine.cursor.row, 2);
  EXPECT_EQ(machine.cursor.column, 1);
}

TEST(ReadInputLineOnScreen, EscapeLeavesItsGlyph) {
  SimulatedMachine machine;
  EXPECT_EQ(ReadLineOnScreen(machine, Typed("abc\x1B")), "");
  EXPECT_EQ(machine.ScreenRow(1), kPromptRow + "ABC\x1B");
  EXPECT_EQ(machine.cursor.row, 1);
  EXPECT_EQ(machine.cursor.column, 15);
}

TEST(ReadInputLineOnScreen, BackspaceBlanksAndRedraws) {
  SimulatedMachine machine;
  EXPECT_EQ(ReadLineOnScreen(machine, Typed("3+5\b4\r")), "3+4");
  EXPECT_EQ(machine.ScreenRow(1), kPromptRow + "3+4");
  // The line end after the twenty blanks moved the cursor down once; the
  // redraw went back, and Enter ends the prompt's line.
  EXPECT_EQ(machine.ScreenRow(2), "");
  EXPECT_EQ(machine.cursor.row, 2);
  EXPECT_EQ(machine.cursor.column, 1);
}

TEST(ReadInputLineOnScreen, BackspaceOnAnEmptyLine) {
  SimulatedMachine machine;
  EXPECT_EQ(ReadLineOnScreen(machine, Typed("\b\r")), "");
  EXPECT_EQ(machine.ScreenRow(1), kPromptRow);
  EXPECT_EQ(machine.cursor.row, 2);
}

// On the window's bottom row the Backspace's line end scrolls the window: the
// prompt moves up, the line is redrawn at the saved row, below it.
TEST(ReadInputLineOnScreen, BackspaceOnTheWindowsBottomRow) {
  SimulatedMachine machine;
  EXPECT_EQ(ReadLineOnScreen(machine, Typed("3+5\b4\r"), ScreenPosition{24, 1}),
            "3+4");
  // Enter scrolled once more.
  EXPECT_EQ(machine.ScreenRow(22), kPromptRow);
  EXPECT_EQ(machine.ScreenRow(23), std::string(10, ' ') + "3+4");
  EXPECT_EQ(machine.ScreenRow(24), "");
  EXPECT_EQ(machine.cursor.row, 24);
  EXPECT_EQ(machine.cursor.column, 1);
}

// Only twenty cells are blanked: of a longer line the removed last character
// stays visible.
TEST(ReadInputLineOnScreen, LongLineKeepsTheRemovedCharacterVisible) {
  SimulatedMachine machine;
  EXPECT_EQ(ReadLineOnScreen(machine, Typed("abcdefghijklmnopqrstuvwxy\b\r")),
            "ABCDEFGHIJKLMNOPQRSTUVWX");
  EXPECT_EQ(machine.ScreenRow(1), kPromptRow + "ABCDEFGHIJKLMNOPQRSTUVWXY");
}

// The Left arrow adds the zero character and 'K', echoed as an empty cell and
// 'K'; a Backspace removes only the 'K'.
TEST(ReadInputLineOnScreen, ExtendedKey) {
  {
    SimulatedMachine machine;
    EXPECT_EQ(ReadLineOnScreen(
                  machine, {ExtendedKey(ScanCode::kLeft), CharacterKey('\r')}),
              std::string("\0K", 2));
    // The zero character is printed like any other byte: its cell holds
    // the character 0, whose glyph is empty, not a blank.
    EXPECT_EQ(machine.ScreenRow(1), kPromptRow + std::string("\0K", 2));
  }
  SimulatedMachine machine;
  EXPECT_EQ(ReadLineOnScreen(machine, {ExtendedKey(ScanCode::kLeft),
                                       CharacterKey('\b'), CharacterKey('\r')}),
            std::string("\0", 1));
  // F1 is kept; Ctrl+Up (scan code 0x8D) is dropped by the key poll.
  SimulatedMachine other;
  EXPECT_EQ(ReadLineOnScreen(other, {ExtendedKey(ScanCode::kF1),
                                     ExtendedKey(ScanCode::kCtrlUp),
                                     CharacterKey('1'), CharacterKey('\r')}),
            std::string("\0;1", 3));
}

// Control characters join the line and act on the echo.
TEST(ReadInputLineOnScreen, ControlCharacters) {
  {
    // Tab: blanks up to the next tab stop, column 17.
    SimulatedMachine machine;
    EXPECT_EQ(ReadLineOnScreen(machine, Typed("a\tb\r")), "A\tB");
    EXPECT_EQ(machine.ScreenRow(1), kPromptRow + "A     B");
  }
  {
    // Ctrl+L clears the window and homes the cursor.
    SimulatedMachine machine;
    EXPECT_EQ(ReadLineOnScreen(machine, Typed("1\x0C"
                                              "5\r")),
              "1\x0C"
              "5");
    EXPECT_EQ(machine.ScreenRow(1), "5");
    EXPECT_EQ(machine.cursor.row, 2);
  }
  {
    // Ctrl+J moves the echo to the next line without ending the input.
    SimulatedMachine machine;
    EXPECT_EQ(ReadLineOnScreen(machine, Typed("1\n2\r")), "1\n2");
    EXPECT_EQ(machine.ScreenRow(1), kPromptRow + "1");
    EXPECT_EQ(machine.ScreenRow(2), "2");
    EXPECT_EQ(machine.cursor.row, 3);
  }
  {
    // Ctrl+G sounds the bell.
    SimulatedMachine machine;
    EXPECT_EQ(ReadLineOnScreen(machine, Typed("\x07\r")), "\x07");
    EXPECT_EQ(machine.bells, 1);
    EXPECT_EQ(machine.ScreenRow(1), kPromptRow);
  }
}

TEST(ReadInputLineOnScreen, UmlautUnchanged) {
  SimulatedMachine machine;
  EXPECT_EQ(ReadLineOnScreen(machine, Typed("\x84"
                                            "b\r")),
            "\x84"
            "B");
  EXPECT_EQ(machine.ScreenRow(1), kPromptRow +
                                      "\x84"
                                      "B");
}

}  // namespace
}  // namespace zambrik
