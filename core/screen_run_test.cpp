// Whole runs with standard input and output on the console of the simulated
// machine: what the screen shows, cell by cell.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/run_testing.h"
#include "services/timer.h"

namespace zambrik {
namespace {

const MonotonicTime kFiveSeconds = TickDuration(91);
const MonotonicTime kTenSeconds = TickDuration(182);

/// A machine whose keyboard and screen are the console.
struct ConsoleRun {
  SimulatedMachine machine;

  explicit ConsoleRun(std::string tail, ScreenPosition start = {1, 1}) {
    machine.command_tail = std::move(tail);
    machine.environment = {"CMDLINE=zambrik"};
    machine.input_is_console = true;
    machine.output_is_console = true;
    machine.start_cursor = start;
  }

  /// Keys typed one after another from tick `tick` on, one tick apart.
  void Type(std::int64_t tick, const std::vector<PcKey>& keys) {
    for (const PcKey& key : keys) {
      machine.keys.push_back({TickDuration(tick++), key});
    }
  }

  /// The characters of `text` typed from tick `tick` on, one tick apart.
  void Type(std::int64_t tick, const std::string& text) {
    for (const char c : text) {
      machine.keys.push_back({TickDuration(tick++), CharacterKey(c)});
    }
  }

  std::vector<std::string> Rows(int first, int last) const {
    std::vector<std::string> rows;
    for (int row = first; row <= last; ++row) {
      rows.push_back(machine.ScreenRow(row));
    }
    return rows;
  }
};

TEST(ScreenRun, ResultUnderTheBannerInMidScreen) {
  ConsoleRun run("3+4", {10, 1});
  run.machine.environment = {"CMDLINE=zambrik 3+4"};
  EXPECT_EQ(RunOn(run.machine), 0);
  EXPECT_EQ(run.Rows(10, 13),
            (std::vector<std::string>{"ZAMBRIK  Output also in zambrik.txt",
                                      "Cmdline=zambrik 3+4", "3 + 4 = 7", ""}));
  EXPECT_EQ(run.machine.cursor.row, 13);
  EXPECT_EQ(run.machine.cursor.column, 1);
  ASSERT_EQ(run.machine.waits.size(), 1u);
  EXPECT_EQ(run.machine.waits[0].lasted, kFiveSeconds);
  EXPECT_EQ(run.machine.ReadFile("zambrik.txt"), "3 + 4 = 7\r\n");
}

// A cursor on the last row is put one row higher, and the window scrolls
// once at the first output: the lines end on the rows above the last, which
// stays as it was.
TEST(ScreenRun, StartOnTheLastRowScrollsTheWindowOnce) {
  ConsoleRun run("3+4", {25, 1});
  EXPECT_EQ(RunOn(run.machine), 0);
  EXPECT_EQ(run.Rows(21, 25),
            (std::vector<std::string>{"ZAMBRIK  Output also in zambrik.txt",
                                      "Cmdline=zambrik", "3 + 4 = 7", "", ""}));
  EXPECT_EQ(run.machine.cursor.row, 24);
}

TEST(ScreenRun, TypedLineIsEchoedInUpperCase) {
  ConsoleRun run("");
  run.Type(1, "sqr 2\r");
  EXPECT_EQ(RunOn(run.machine), 0);
  EXPECT_EQ(run.Rows(1, 3),
            (std::vector<std::string>{"Type calc>SQR 2",
                                      "ZAMBRIK  Output also in zambrik.txt",
                                      "sqr(2) = 1.414213562373095"}));
}

// Backspace blanks twenty cells from where the line began, ends the line,
// and shows the line again from its start: the blank row stays below.
TEST(ScreenRun, BackspaceRedrawsFromTheStart) {
  ConsoleRun run("");
  run.Type(1, "3+5\b4\r");
  EXPECT_EQ(RunOn(run.machine), 0);
  EXPECT_EQ(run.Rows(1, 3),
            (std::vector<std::string>{"Type calc>3+4",
                                      "ZAMBRIK  Output also in zambrik.txt",
                                      "3 + 4 = 7"}));
  EXPECT_EQ(run.machine.ReadFile("zambrik.txt"), "3 + 4 = 7\r\n");
}

// On the window's bottom row the line end after the twenty blanks scrolls
// the window, so the prompt moves up (the blanks have already covered the
// "7") and the line is drawn again below it.
TEST(ScreenRun, BackspaceOnTheBottomWindowRowScrolls) {
  ConsoleRun run("", {24, 1});
  run.Type(1, "7\b8\x1b\x1b");
  EXPECT_EQ(RunOn(run.machine), 0);
  EXPECT_EQ(run.Rows(23, 25),
            (std::vector<std::string>{"Type calc>", "          8\x1b", ""}));
  EXPECT_EQ(run.machine.ReadFile("zambrik.txt"), "\r\n");
}

// An extended key joins the line as two characters: the zero character
// shows as an empty cell, the scan code as its character.
TEST(ScreenRun, ArrowKeyJoinsTheLine) {
  ConsoleRun run("");
  run.Type(
      1, {CharacterKey('1'), ExtendedKey(ScanCode::kLeft), CharacterKey('\r')});
  EXPECT_EQ(RunOn(run.machine), 0);
  EXPECT_EQ(run.machine.ScreenRow(1), std::string("Type calc>1\0K", 13));
  // "1", NUL, "K": no operator word, so the line is empty.
  EXPECT_EQ(run.machine.ReadFile("zambrik.txt"), "\r\n");
}

TEST(ScreenRun, DroppedKeysNeverReachTheLine) {
  ConsoleRun run("");
  // Ctrl+Up and Ctrl+Down have scan codes the key poll drops.
  run.Type(1, {CharacterKey('2'), ExtendedKey(ScanCode::kCtrlUp),
               CharacterKey('+'), ExtendedKey(ScanCode::kCtrlDown),
               CharacterKey('2'), CharacterKey('\r')});
  EXPECT_EQ(RunOn(run.machine), 0);
  EXPECT_EQ(run.machine.ReadFile("zambrik.txt"), "2 + 2 = 4\r\n");
}

TEST(ScreenRun, OperatorListInPrintZones) {
  ConsoleRun run("?");
  run.Type(50, " ");  // ends the ten-second wait
  EXPECT_EQ(RunOn(run.machine), 0);
  EXPECT_EQ(run.machine.ScreenRow(1), " 1            -");
  EXPECT_EQ(run.machine.ScreenRow(9), " 9            sqr");
  EXPECT_EQ(run.machine.ScreenRow(10), " 10           sin");
  EXPECT_EQ(run.machine.ScreenRow(20), " 20           ?");
  EXPECT_EQ(run.machine.ScreenRow(21), "");
  ASSERT_EQ(run.machine.waits.size(), 1u);
  EXPECT_EQ(run.machine.waits[0].asked, kTenSeconds);
  EXPECT_EQ(run.machine.waits[0].lasted, TickDuration(50));
  EXPECT_EQ(run.machine.ReadFile("zambrik.txt"), "\r\n");
}

TEST(ScreenRun, ErrorReportAndKeyPrompt) {
  ConsoleRun run("7\\0", {5, 1});
  run.Type(10, "x");
  EXPECT_EQ(RunOn(run.machine), 11);
  EXPECT_EQ(run.machine.ScreenRow(5), "");
  const std::string report = run.machine.ScreenRow(6);
  EXPECT_EQ(report.rfind("Division durch Null in Zeile 450 von Modul ZAMBRIK  "
                         "an Adresse ",
                         0),
            0u)
      << report;
  EXPECT_EQ(run.machine.ScreenRow(7), "");
  EXPECT_EQ(run.machine.ScreenRow(8),
            "Beliebige Taste zum Fortsetzen dr\x81"
            "cken");
  EXPECT_EQ(run.machine.discards, 1);
  EXPECT_EQ(run.machine.cursor.row, 9);
  EXPECT_FALSE(run.machine.FileExists("zambrik.txt"));
}

// The report goes out the way DOS wrote characters: on the last row its
// line ends scroll the whole screen, the last row included.
TEST(ScreenRun, ErrorReportOnTheLastRowScrollsTheWholeScreen) {
  ConsoleRun run("7\\0", {25, 1});
  run.Type(10, "x");
  EXPECT_EQ(RunOn(run.machine), 11);
  EXPECT_EQ(run.machine.ScreenRow(22).rfind("Division durch Null", 0), 0u);
  EXPECT_EQ(run.machine.ScreenRow(24),
            "Beliebige Taste zum Fortsetzen dr\x81"
            "cken");
  EXPECT_EQ(run.machine.cursor.row, 25);
}

TEST(ScreenRun, KeyPressEndsTheWaitAndStaysForTheNextReader) {
  ConsoleRun run("3+4");
  run.Type(30, "q");
  EXPECT_EQ(RunOn(run.machine), 0);
  ASSERT_EQ(run.machine.waits.size(), 1u);
  EXPECT_EQ(run.machine.waits[0].lasted, TickDuration(30));
}

}  // namespace
}  // namespace zambrik
