#include "services/console_service.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "errors/error_code.h"
#include "errors/stop_testing.h"
#include "platform/simulated/machine.h"
#include "services/run_services.h"
#include "services/timer.h"

namespace zambrik {
namespace {

using namespace std::string_literals;

/// Standard output redirected: the console counts columns but has no screen.
class RedirectedConsoleTest : public testing::Test {
 protected:
  std::int16_t Column() const { return console_.CursorColumn(); }

  SimulatedMachine machine_;
  RunServices services_{machine_};
  ConsoleService& console_ = services_.console_service();
};

TEST(RedirectedConsoleCasesTest, FitRule) {
  const struct {
    int column;
    std::string text;
    std::string output;
  } cases[] = {
      {79, "abc", "\r\nabc"},
      // Exactly what is left of the line fits.
      {79, "ab", "ab"},
      {80, "a", "a"},
      // A full line: nothing is left, so even one byte starts a new line.
      {81, "a", "\r\na"},
      // In column 1 a long text is written as it is; redirected output has
      // no wrap at the right edge.
      {1, std::string(100, 'y'), std::string(100, 'y')},
      // Every byte counts, also the ones that move the cursor or write
      // nothing: four bytes fit in four cells, five do not.
      {77, "a\rb\n", "a\r\nb\r\n"},
      {77, "a\rbc\n", "\r\na\r\nbc\r\n"},
      {76, "\0\0\0\0\0\0"s, "\r\n"},
      // Code page 437 bytes count once each, whatever the host makes of
      // them.
      {79, "\x84\x84", "\x84\x84"},
      {79, "\x84\x84\x84", "\r\n\x84\x84\x84"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "column " << c.column << ", "
                                    << testing::PrintToString(c.text));
    SimulatedMachine machine;
    RunServices services(machine);
    ConsoleService& console = services.console_service();
    console.PrintText(std::string(static_cast<std::size_t>(c.column - 1), 'x'));
    machine.output.clear();
    console.PrintText(c.text);
    EXPECT_EQ(machine.output, c.output);
  }
}

TEST(RedirectedConsoleCasesTest, ControlCodesAndTheColumnCount) {
  const struct {
    std::string text;
    std::string output;
    int column;
  } cases[] = {
      // 10 and 13 each become CR LF: a CR LF pair is two line ends.
      {"a\rb", "a\r\nb", 2},
      {"a\nb", "a\r\nb", 2},
      {"\r\n", "\r\n\r\n", 1},
      // Byte 0 is not written but takes its column.
      {"ab\0c"s, "abc", 5},
      // Tab goes out as it is and counts on to the next stop; from a stop
      // it moves a full eight.
      {"\t", "\t", 9},
      {"abcdefg\t", "abcdefg\t", 9},
      {"abcdefgh\t", "abcdefgh\t", 17},
      {"a\tb", "a\tb", 10},
      // 11 and 12 go out as they are and count back to column 1.
      {"abc\x0B", "abc\x0B", 1},
      {"abc\x0C", "abc\x0C", 1},
      // Every other byte takes one column: bell, backspace, the cursor
      // moving codes, escape.
      {"a\x07", "a\x07", 3},
      {"\x08", "\x08", 2},
      {"\x1C\x1D\x1E\x1F\x1B", "\x1C\x1D\x1E\x1F\x1B", 6},
      {"\x84", "\x84", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    SimulatedMachine machine;
    RunServices services(machine);
    ConsoleService& console = services.console_service();
    console.PrintText(c.text);
    EXPECT_EQ(machine.output, c.output);
    EXPECT_EQ(console.CursorColumn(), c.column);
  }
}

TEST_F(RedirectedConsoleTest, PrintLineEndsWithCrLf) {
  console_.PrintLine("3 + 4 = 7");
  console_.PrintLine("");
  EXPECT_EQ(machine_.output, "3 + 4 = 7\r\n\r\n");
  EXPECT_EQ(Column(), 1);
}

TEST_F(RedirectedConsoleTest, CursorColumnWithAPendingWrap) {
  console_.PrintText(std::string(79, 'x'));
  EXPECT_EQ(Column(), 80);
  // The last cell written: the column stands past the line, which
  // CursorColumn reports as column 1.
  console_.PrintText("x");
  EXPECT_EQ(Column(), 1);
}

TEST(RedirectedConsoleCasesTest, PrintIntegerZoned) {
  const std::string zone = " 7 " + std::string(11, ' ');
  const struct {
    int column;  // where the cursor stands before
    std::int16_t n;
    std::string output;
    int column_after;
  } cases[] = {
      // From column 1: the number, a blank and blanks to the zone at 15.
      {1, 7, zone, 15},
      {1, 20, " 20 " + std::string(10, ' '), 15},
      {1, 0, " 0 " + std::string(11, ' '), 15},
      {1, -3, "-3 " + std::string(11, ' '), 15},
      {1, 32767, " 32767 " + std::string(7, ' '), 15},
      {1, -32768, "-32768 " + std::string(7, ' '), 15},
      // From zone to zone, fourteen columns each.
      {15, 7, zone, 29},
      {29, 7, zone, 43},
      {43, 7, zone, 57},
      // From column 60 the next zone and the one after it need 25 cells, and
      // only 21 are left: a new line instead, so the zone at 71 is never
      // used.
      {57, 7, " 7 \r\n", 1},
      // From inside a zone: ' 7 ' ends in column 47, ten blanks from the
      // zone at 57.
      {44, 7, " 7 " + std::string(10, ' '), 57},
      // A text that does not fit starts a new line first.
      {79, 7, "\r\n" + zone, 15},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "column " << c.column << ", " << c.n);
    SimulatedMachine machine;
    RunServices services(machine);
    ConsoleService& console = services.console_service();
    console.PrintText(std::string(static_cast<std::size_t>(c.column - 1), 'x'));
    machine.output.clear();
    console.PrintIntegerZoned(c.n);
    EXPECT_EQ(machine.output, c.output);
    EXPECT_EQ(console.CursorColumn(), c.column_after);
  }
}

// One print after another moves on from zone to zone on the console's own
// count, as the table's cases each start from a column of their own.
TEST_F(RedirectedConsoleTest, PrintIntegerZonedMovesFromZoneToZone) {
  const std::string zone = " 7 " + std::string(11, ' ');
  for (int i = 0; i < 5; ++i) console_.PrintIntegerZoned(7);
  EXPECT_EQ(machine_.output, zone + zone + zone + zone + " 7 \r\n");
  EXPECT_EQ(Column(), 1);
}

TEST_F(RedirectedConsoleTest, SetCursorWithinTheScreen) {
  console_.SetCursor(25, 80);
  EXPECT_EQ(console_.CursorRow(), 25);
  EXPECT_EQ(Column(), 80);
  // The fit rule works from the column set.
  console_.SetCursor(3, 79);
  console_.PrintText("abc");
  EXPECT_EQ(machine_.output, "\r\nabc");
}

TEST_F(RedirectedConsoleTest, SetCursorOutsideTheScreenStopsWith5) {
  const struct {
    std::int16_t row;
    std::int16_t column;
  } cases[] = {{0, 1}, {26, 1}, {-1, 1}, {1, 0}, {1, 81}, {1, -32768}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.row << ", " << c.column);
    EXPECT_EQ(StopCodeOf([&] { console_.SetCursor(c.row, c.column); }),
              ErrorCode::kIllegalFunctionCall);
  }
}

// --- PollKey on redirected input --------------------------------------------

/// Polls until the input runs out; the keys given, and the exit status of
/// the end (-1 if the input never ran out).
struct PollResult {
  std::vector<std::string> keys;
  int status = -1;
};

PollResult PollAll(const std::string& input) {
  SimulatedMachine machine;
  machine.input = input;
  RunServices services(machine);
  ConsoleService& console = services.console_service();
  PollResult result;
  try {
    for (std::size_t i = 0; i <= input.size(); ++i)
      result.keys.push_back(console.PollKey());
  } catch (const ProgramExit& exit) {
    result.status = exit.status;
  }
  EXPECT_EQ(machine.output, "");
  return result;
}

TEST(PollKeyRedirectedTest, OneKeyPerPollThenTheRunEnds) {
  const struct {
    std::string input;
    std::vector<std::string> keys;
  } cases[] = {
      // Line ends come through as they are.
      {"3+4\r\n", {"3", "+", "4", "\r", "\n"}},
      {"\0"s, {"\0"s}},
      // The host's characters, in code page 437.
      {"\x84\xFF", {"\x84", "\xFF"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.input));
    const PollResult result = PollAll(c.input);
    EXPECT_EQ(result.keys, c.keys);
    EXPECT_EQ(result.status, 0);
  }
}

TEST(PollKeyRedirectedTest, EmptyInputEndsTheRunAtOnce) {
  const PollResult result = PollAll("");
  EXPECT_TRUE(result.keys.empty());
  EXPECT_EQ(result.status, 0);
}

TEST(PollKeyRedirectedTest, TheEndOfInputIsTheNormalEnd) {
  // As EndProgram: a file still open is written out and closed, the old
  // content replaced, and the run ends with status 0.
  SimulatedMachine machine;
  machine.files["LOG.TXT"] = "old\r\n";
  RunServices services(machine);
  services.files().OpenForOutput("LOG.TXT", 1);
  services.files().PrintLineToFile(1, "3+4 = 7");
  int status = -1;
  try {
    services.console_service().PollKey();
  } catch (const ProgramExit& exit) {
    status = exit.status;
  }
  EXPECT_EQ(status, 0);
  EXPECT_EQ(machine.files["LOG.TXT"], "3+4 = 7\r\n");
}

// --- PollKey at the console
// ---------------------------------------------------

TEST(PollKeyConsoleTest, KeysAndTheExtendedKeysKept) {
  SimulatedMachine machine;
  machine.input_is_console = true;
  const struct {
    PcKey key;
    std::string text;  // empty: dropped
  } cases[] = {
      {CharacterKey('a'), "a"},
      {PcKey{'A', 0x1E}, "A"},  // a scan code beside a character: unused
      {CharacterKey('\x84'), "\x84"},
      {CharacterKey('\x1B'), "\x1B"},
      {ExtendedKey(ScanCode::kCtrl2), "\0\x03"s},
      {ExtendedKey(ScanCode::kShiftTab), "\0\x0F"s},
      {ExtendedKey(ScanCode::kF1), "\0\x3B"s},
      {ExtendedKey(ScanCode::kLeft), "\0K"s},
      {ExtendedKey(ScanCode::kAltF12), "\0\x8C"s},
      // Outside the list: Ctrl+Up and Ctrl+Down of the enhanced keyboard,
      // Ctrl+Break, and codes no key has.
      {ExtendedKey(ScanCode::kCtrlUp), ""},
      {ExtendedKey(ScanCode::kCtrlDown), ""},
      {ExtendedKey(ScanCode::kCtrlBreak), ""},
      {PcKey{0, 0x01}, ""},
      {PcKey{0, 0x1A}, ""},
      {PcKey{0, 0x4A}, ""},
      {PcKey{0, 0xFF}, ""},
  };
  for (const auto& c : cases) machine.keys.push_back({0, c.key});
  // A key that is kept after the dropped ones ends each poll.
  machine.keys.push_back({0, CharacterKey('z')});
  RunServices services(machine);
  ConsoleService& console = services.console_service();
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    if (c.text.empty()) continue;
    EXPECT_EQ(console.PollKey(), c.text);
  }
  // The dropped keys were passed over on the way to the last one.
  EXPECT_EQ(console.PollKey(), "z");
  EXPECT_EQ(console.PollKey(), "");
}

// The poll never waits; once it keeps finding nothing, it lets the
// processor rest until a key may be there.
TEST(PollKeyConsoleTest, RestsAfterManyEmptyPolls) {
  SimulatedMachine machine;
  machine.input_is_console = true;
  machine.keys = {{100, CharacterKey('k')}};
  RunServices services(machine);
  ConsoleService& console = services.console_service();
  for (int poll = 1; poll <= 64; ++poll) {
    ASSERT_EQ(console.PollKey(), "") << poll;
  }
  EXPECT_EQ(machine.now, 0);
  EXPECT_EQ(console.PollKey(), "");
  EXPECT_EQ(machine.now, 100);
  EXPECT_EQ(console.PollKey(), "k");
  EXPECT_TRUE(machine.waits.empty());
}

// --- WaitSeconds ------------------------------------------------------------

TEST(WaitSecondsTest, WaitsTheTicksOfTheSeconds) {
  for (const std::int32_t seconds : {1, 5, 10, 131071}) {
    SCOPED_TRACE(seconds);
    SimulatedMachine machine;
    machine.now = 7;
    RunServices services(machine);
    ConsoleService& console = services.console_service();
    console.WaitSeconds(seconds);
    ASSERT_EQ(machine.waits.size(), 1u);
    EXPECT_EQ(machine.waits[0].asked, TickDuration(TicksForSeconds(seconds)));
    EXPECT_EQ(machine.waits[0].lasted, machine.waits[0].asked);
  }
}

TEST(WaitSecondsTest, KeyEndsTheWaitEarly) {
  SimulatedMachine machine;
  machine.keys = {{TickDuration(37), CharacterKey('x')}};
  RunServices services(machine);
  ConsoleService& console = services.console_service();
  console.WaitSeconds(5);
  ASSERT_EQ(machine.waits.size(), 1u);
  EXPECT_EQ(machine.waits[0].lasted, TickDuration(37));
  EXPECT_EQ(machine.now, TickDuration(37));
}

TEST(WaitSecondsTest, NoLimitForZeroNegativeAndTooMany) {
  for (const std::int32_t seconds :
       {0, -1, std::numeric_limits<std::int32_t>::min(), 131072,
        std::numeric_limits<std::int32_t>::max()}) {
    SCOPED_TRACE(seconds);
    SimulatedMachine machine;
    machine.keys = {{TickDuration(5000000), CharacterKey('x')}};
    RunServices services(machine);
    ConsoleService& console = services.console_service();
    console.WaitSeconds(seconds);
    ASSERT_EQ(machine.waits.size(), 1u);
    EXPECT_EQ(machine.waits[0].asked, kNoDeadline);
    EXPECT_EQ(machine.waits[0].lasted, TickDuration(5000000));
  }
}

// --- The error stop's output and key --------------------------------------

TEST(WriteReportTest, RedirectedBytesGoOutAsTheyAre) {
  SimulatedMachine machine;
  RunServices services(machine);
  ConsoleService& console = services.console_service();
  console.PrintText(std::string(79, 'x'));
  machine.output.clear();
  // No fit rule, no CR LF for a lone CR or LF, byte 0 written.
  console.WriteReport(
      "\r\n\x9A"
      "berlauf\0\r\n\n"s);
  EXPECT_EQ(machine.output,
            "\r\n\x9A"
            "berlauf\0\r\n\n"s);
}

TEST(WriteReportTest, OnTheScreenFromTheCursor) {
  SimulatedMachine machine;
  machine.output_is_console = true;
  RunServices services(machine);
  ConsoleService& console = services.console_service();
  console.PrintText("abc");
  console.WriteReport("\r\nX\ay");
  EXPECT_EQ(machine.ScreenRow(1), "abc");
  EXPECT_EQ(machine.ScreenRow(2), "Xy");
  EXPECT_EQ(machine.bells, 1);
  EXPECT_EQ(machine.cursor.row, 2);
  EXPECT_EQ(machine.cursor.column, 3);
  EXPECT_EQ(machine.output, "");
}

TEST(WaitForPromptKeyTest, KeysTypedAheadAreDiscarded) {
  SimulatedMachine machine;
  machine.input_is_console = machine.output_is_console = true;
  machine.keys = {{0, CharacterKey('x')},
                  {TickDuration(50), CharacterKey('y')},
                  {TickDuration(60), CharacterKey('z')}};
  RunServices services(machine);
  ConsoleService& console = services.console_service();
  console.WaitForPromptKey();
  EXPECT_EQ(machine.discards, 1);
  EXPECT_EQ(machine.now, TickDuration(50));
  // 'y' was taken, unechoed; 'z' is still to come.
  EXPECT_EQ(machine.ScreenRow(1), "");
  machine.now = TickDuration(60);
  EXPECT_EQ(console.PollKey(), "z");
}

TEST(WaitForPromptKeyTest, NoKeyToComeEndsTheRunOnTheMachine) {
  SimulatedMachine machine;
  machine.input_is_console = machine.output_is_console = true;
  machine.keys = {{0, CharacterKey('x')}};
  RunServices services(machine);
  ConsoleService& console = services.console_service();
  int status = 0;
  try {
    console.WaitForPromptKey();
  } catch (const ProgramExit& exit) {
    status = exit.status;
  }
  EXPECT_EQ(status, kNoMoreKeys);
}

}  // namespace
}  // namespace zambrik
