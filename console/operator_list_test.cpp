#include "console/operator_list.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "errors/stop_run.h"
#include "platform/simulated/machine.h"
#include "services/timer.h"

namespace zambrik {
namespace {

// The operator words, indexes 0 to 20.
const char* const kWords[] = {
    "empty", "-",  "+",       "*",       "x",      "/",      "\\",
    ":",     "^",  "sqr",     "sin",     "cos",    "mod",    "and",
    "or",    "pi", "dec2bin", "bin2dec", "dec2&h", "&h2dec", "?"};

// The twenty lines of the list, each ending in CR LF.
const std::string kList =
    " 1            -\r\n"
    " 2            +\r\n"
    " 3            *\r\n"
    " 4            x\r\n"
    " 5            /\r\n"
    " 6            \\\r\n"
    " 7            :\r\n"
    " 8            ^\r\n"
    " 9            sqr\r\n"
    " 10           sin\r\n"
    " 11           cos\r\n"
    " 12           mod\r\n"
    " 13           and\r\n"
    " 14           or\r\n"
    " 15           pi\r\n"
    " 16           dec2bin\r\n"
    " 17           bin2dec\r\n"
    " 18           dec2&h\r\n"
    " 19           &h2dec\r\n"
    " 20           ?\r\n";

/// Shows the list on `machine` after `before` has been printed, and gives the
/// exit status.
int ShowListOn(SimulatedMachine& machine,
               const std::string& before = std::string()) {
  RunServices services(machine);
  ReportingStopHandler stop(services);
  ScopedStopHandler installed(&stop);
  Text words[21];
  for (std::size_t i = 0; i < 21; ++i) words[i] = kWords[i];
  services.console_service().PrintText(before);
  try {
    ShowOperatorList(services, words, 20);
  } catch (const ProgramExit& exit) {
    return exit.status;
  }
  return -1;
}

TEST(ShowOperatorList, TwentyNumberedWordsInPrintZones) {
  // Each word starts in column 15: ' 1' and 12 blanks, ' 10' and 11 blanks.
  std::size_t line_start = 0;
  for (int i = 1; i <= 20; ++i) {
    SCOPED_TRACE(i);
    const std::size_t line_end = kList.find("\r\n", line_start);
    const std::string index = " " + std::to_string(i);
    EXPECT_EQ(kList.substr(line_start, line_end - line_start),
              index + std::string(14 - index.size(), ' ') + kWords[i]);
    line_start = line_end + 2;
  }
  EXPECT_EQ(line_start, kList.size());
}

// The list, the ten-second wait, then a quiet end: no banner, no "Cmdline="
// line, a LogFile of CR LF.
TEST(ShowOperatorList, ListWaitAndQuietEnd) {
  SimulatedMachine machine;
  machine.environment = {"CMDLINE=zambrik ?"};
  machine.WriteFile("zambrik.txt", "old\r\n");
  EXPECT_EQ(ShowListOn(machine), 0);
  EXPECT_EQ(machine.output, kList);
  ASSERT_EQ(machine.waits.size(), 1U);
  EXPECT_EQ(machine.waits[0].asked, TickDuration(182));
  EXPECT_EQ(machine.waits[0].lasted, TickDuration(182));
  EXPECT_EQ(machine.ReadFile("zambrik.txt"), "\r\n");
  EXPECT_EQ(machine.FileNames(), std::vector<std::string>{"zambrik.txt"});
}

// A key ends the wait at once; nothing else changes.
TEST(ShowOperatorList, KeyEndsTheWait) {
  SimulatedMachine machine;
  machine.environment = {"CMDLINE=zambrik ?"};
  machine.keys = {{TickDuration(100), CharacterKey('x')}};
  EXPECT_EQ(ShowListOn(machine), 0);
  EXPECT_EQ(machine.output, kList);
  ASSERT_EQ(machine.waits.size(), 1U);
  EXPECT_EQ(machine.waits[0].asked, TickDuration(182));
  EXPECT_EQ(machine.waits[0].lasted, TickDuration(100));
  EXPECT_EQ(machine.ReadFile("zambrik.txt"), "\r\n");
}

// A key that was already there when the wait began does not end it.
TEST(ShowOperatorList, KeyTypedBeforeTheWaitDoesNotEndIt) {
  SimulatedMachine machine;
  machine.environment = {"CMDLINE=zambrik ?"};
  machine.keys = {{TickDuration(0), CharacterKey('x')}};
  EXPECT_EQ(ShowListOn(machine), 0);
  ASSERT_EQ(machine.waits.size(), 1U);
  EXPECT_EQ(machine.waits[0].lasted, TickDuration(182));
}

// The print zone is counted from where the cursor stands: after a prompt in
// columns 1 to 10, ' 1 ' ends in column 13 and one blank reaches column 15.
TEST(ShowOperatorList, ZoneFromTheCursorColumn) {
  SimulatedMachine machine;
  machine.environment = {"CMDLINE=zambrik ?"};
  EXPECT_EQ(ShowListOn(machine, "Type calc>"), 0);
  EXPECT_EQ(machine.output,
            "Type calc> 1  -\r\n" + kList.substr(kList.find(" 2 ")));
}

// Without CMDLINE the run stops with error 5 after the list and the wait.
TEST(ShowOperatorList, NoCmdlineStopsAfterTheList) {
  SimulatedMachine machine;
  machine.environment = {"PATH=/bin"};
  EXPECT_EQ(ShowListOn(machine), 5);
  ASSERT_EQ(machine.output.substr(0, kList.size()), kList);
  EXPECT_TRUE(std::regex_match(
      machine.output.substr(kList.size()),
      std::regex("\r\nUnzul\x84ssiger Funktionsaufruf in Zeile 450 von Modul "
                 "ZAMBRIK  an Adresse [0-9A-F]{4}:[0-9A-F]{4}\r\n")))
      << machine.output;
  EXPECT_EQ(machine.waits.size(), 1U);
  EXPECT_TRUE(machine.FileNames().empty());
}

// On the screen, from the window's bottom row, the lines scroll the window;
// each word still starts in column 15.
TEST(ShowOperatorList, OnTheScreenFromTheBottomRow) {
  SimulatedMachine machine;
  machine.output_is_console = true;
  machine.start_cursor = {24, 1};
  machine.environment = {"CMDLINE=zambrik ?"};
  EXPECT_EQ(ShowListOn(machine), 0);
  std::size_t line_start = 0;
  for (int i = 1; i <= 20; ++i) {
    SCOPED_TRACE(i);
    const std::size_t line_end = kList.find("\r\n", line_start);
    EXPECT_EQ(machine.ScreenRow(i + 3),
              kList.substr(line_start, line_end - line_start));
    line_start = line_end + 2;
  }
  EXPECT_EQ(machine.ScreenRow(24), "");
  EXPECT_EQ(machine.cursor.row, 24);
  EXPECT_EQ(machine.output, "");
}

}  // namespace
}  // namespace zambrik
