// The run flow: the command tail, the prompt, the run modes and the quiet
// ends, on the simulated machine.

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "core/run_testing.h"
#include "services/timer.h"
#include "services/x87_control_testing.h"

namespace zambrik {
namespace {

constexpr const char* kPrompt = "Type calc>";
constexpr const char* kBanner = "ZAMBRIK  Output also in zambrik.txt\r\n";

/// The twenty lines of the operator list as they reach redirected output.
std::string OperatorListOutput() {
  const char* const kWords[] = {"-",       "+",       "*",      "x",      "/",
                                "\\",      ":",       "^",      "sqr",    "sin",
                                "cos",     "mod",     "and",    "or",     "pi",
                                "dec2bin", "bin2dec", "dec2&h", "&h2dec", "?"};
  std::string out;
  for (int i = 1; i <= 20; ++i) {
    const std::string index = " " + std::to_string(i);
    out += index + std::string(14 - index.size(), ' ') + kWords[i - 1] + "\r\n";
  }
  return out;
}

std::string ReportPattern(const std::string& message) {
  return "\r\n" + message +
         " in Zeile 450 von Modul ZAMBRIK  an Adresse "
         "[0-9A-F]{4}:[0-9A-F]{4}\r\n";
}

bool EndsWithReport(const std::string& output, const std::string& prefix,
                    const std::string& message) {
  return output.compare(0, prefix.size(), prefix) == 0 &&
         std::regex_match(output.substr(prefix.size()),
                          std::regex(ReportPattern(message)));
}

// ReadCommandTail ------------------------------------------------------------

TEST(ReadCommandTail, Rules) {
  const struct {
    std::string given;  // by the host
    Text tail;
  } kCases[] = {
      {"3+4", "3+4"},
      // Leading blanks go; trailing ones stay for the parser to drop.
      {"   3+4", "3+4"},
      {"3+4   ", "3+4   "},
      {" 3 + 4 ", "3 + 4 "},
      // Upper case, whatever the case typed.
      {"sqr 16", "SQR 16"},
      {"&h2dec ff", "&H2DEC FF"},
      {"a  b", "A  B"},
      // Blanks only, or nothing, is the empty tail.
      {"", ""},
      {"   ", ""},
      // Only the blank is skipped: a tab stays.
      {"\t", "\t"},
      {" \t3", "\t3"},
      // Copying stops at the first CR or NUL.
      {"3+4\r5", "3+4"},
      {std::string("3+4\0"
                   "5",
                   5),
       "3+4"},
      {std::string("1\0"
                   "2\r3",
                   5),
       "1"},
      {"  \r3+4", ""},
      {"3+4 \r 5", "3+4 "},
      // Upper-casing leaves the code page's other letters as they are.
      {"\x84", "\x84"},
      {"\x84"
       "bc",
       "\x84"
       "BC"},
      {"\xE1\x8E?", "\xE1\x8E?"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.given));
    SimulatedMachine machine;
    machine.command_tail = c.given;
    EXPECT_EQ(ReadCommandTail(machine), c.tail);
  }
}

// The command tail ------------------------------------------------------------

TEST(RunFlow, CommandTailRun) {
  SimulatedMachine machine;
  machine.command_tail = "3+4";
  machine.environment = {"HOME=/", "CMDLINE=zambrik 3+4"};
  machine.WriteFile("zambrik.txt", std::string(1000, 'o'));
  EXPECT_EQ(RunOn(machine), 0);
  EXPECT_EQ(machine.output,
            std::string(kBanner) + "Cmdline=zambrik 3+4\r\n3 + 4 = 7\r\n");
  EXPECT_EQ(machine.ReadFile("zambrik.txt"), "3 + 4 = 7\r\n");
  ASSERT_EQ(machine.waits.size(), 1U);
  EXPECT_EQ(machine.waits[0].asked, TickDuration(91));
  EXPECT_EQ(machine.waits[0].lasted, TickDuration(91));
  EXPECT_EQ(machine.exit_status, 0);
}

// A system's start-up may leave the floating-point unit at 53-bit precision
// (Windows starts its programs so); the numbers are computed in the program's
// own extended type, so the line is the one of 64-bit precision (with 53
// bits the sine's last digit would be 4) and the unit is left as it stood.
TEST(RunFlow, NoFloatingPointUnitStateChangesTheLine) {
  if (!kHasX87ControlWord) GTEST_SKIP() << "no x87 unit";
  SetX87ControlWord(0x027F);
  SimulatedMachine machine;
  machine.command_tail = "sin 3.14159265358979";
  machine.environment = {"CMDLINE=zambrik sin"};
  const int status = RunOn(machine);
  const std::uint16_t after = X87ControlWord();
  SetX87ControlWord(kX87DefaultControlWord);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(machine.ReadFile("zambrik.txt"),
            "sin(3.14159265358979) = 3.231089148865173D-15\r\n");
  EXPECT_EQ(after, 0x027F);
}

// A tab is not an empty tail: no prompt, no word, an empty line in mode 1.
TEST(RunFlow, TabTailGivesAnEmptyLine) {
  SimulatedMachine machine;
  machine.command_tail = "\t";
  machine.environment = {"CMDLINE=zambrik"};
  EXPECT_EQ(RunOn(machine), 0);
  EXPECT_EQ(machine.output, std::string(kBanner) + "Cmdline=zambrik\r\n\r\n");
  EXPECT_EQ(machine.ReadFile("zambrik.txt"), "\r\n");
  EXPECT_EQ(machine.waits.size(), 1U);
}

// The prompt ------------------------------------------------------------------

struct PromptCase {
  std::string tail;   // blanks only, or none
  std::string input;  // redirected standard input
  std::string output;
  std::string log;  // LogFile content
};

// A typed command: RunMode 2, the echo, then the banner and the line without
// a "Cmdline=" line.
TEST(RunFlow, TypedCommand) {
  const PromptCase kCases[] = {
      {{},
       "3+4\r\n",
       std::string(kPrompt) + "3+4\r\n" + kBanner + "3 + 4 = 7\r\n",
       "3 + 4 = 7\r\n"},
      {{"   "},
       "3+4\r",
       std::string(kPrompt) + "3+4\r\n" + kBanner + "3 + 4 = 7\r\n",
       "3 + 4 = 7\r\n"},
      // Letters are echoed and taken in upper case; the parser finds "sqr".
      {{},
       "sqr 2\r",
       std::string(kPrompt) + "SQR 2\r\n" + kBanner +
           "sqr(2) = 1.414213562373095\r\n",
       "sqr(2) = 1.414213562373095\r\n"},
      // A Backspace redraws: twenty blanks and a line end, then the line.
      {{},
       "3+5\b4\r",
       std::string(kPrompt) + "3+5" + std::string(20, ' ') + "\r\n3+4\r\n" +
           kBanner + "3 + 4 = 7\r\n",
       "3 + 4 = 7\r\n"},
      // A typed line with no word: the banner and an empty line.
      {{},
       "hello\r",
       std::string(kPrompt) + "HELLO\r\n" + kBanner + "\r\n",
       "\r\n"},
  };
  for (const PromptCase& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.input));
    SimulatedMachine machine;
    machine.command_tail = c.tail;
    machine.environment = {"CMDLINE=zambrik"};
    machine.input = c.input;
    EXPECT_EQ(RunOn(machine), 0);
    EXPECT_EQ(machine.output, c.output);
    EXPECT_EQ(machine.ReadFile("zambrik.txt"), c.log);
    ASSERT_EQ(machine.waits.size(), 1U);
    EXPECT_EQ(machine.waits[0].asked, TickDuration(91));
  }
}

// An empty typed line or Escape: RunMode 0, nothing shown after the echo, no
// wait, and a LogFile of CR LF.
TEST(RunFlow, EmptyTypedLineEndsQuietly) {
  const PromptCase kCases[] = {
      {{}, "\r", std::string(kPrompt) + "\r\n", "\r\n"},
      {{}, "\r\n3+4\r", std::string(kPrompt) + "\r\n", "\r\n"},
      {{}, "\x1B", std::string(kPrompt) + "\x1B", "\r\n"},
      {{}, "3+4\x1B", std::string(kPrompt) + "3+4\x1B", "\r\n"},
      {{},
       "\b\r",
       std::string(kPrompt) + std::string(20, ' ') + "\r\n\r\n",
       "\r\n"},
      {{"  "}, "\r", std::string(kPrompt) + "\r\n", "\r\n"},
  };
  for (const PromptCase& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.input));
    SimulatedMachine machine;
    machine.command_tail = c.tail;
    machine.environment = {"CMDLINE=zambrik 3+4"};
    machine.input = c.input;
    machine.WriteFile("zambrik.txt", "old\r\n");
    EXPECT_EQ(RunOn(machine), 0);
    EXPECT_EQ(machine.output, c.output);
    EXPECT_EQ(machine.ReadFile("zambrik.txt"), c.log);
    EXPECT_TRUE(machine.waits.empty());
  }
}

// Input that runs out before CR or Escape ends the run with status 0 and
// writes nothing.
TEST(RunFlow, InputRunningOutEndsTheRun) {
  for (const char* input : {"", "3+4", "3+4\n", "\b"}) {
    SCOPED_TRACE(testing::PrintToString(std::string(input)));
    SimulatedMachine machine;
    machine.environment = {"CMDLINE=zambrik"};
    machine.input = input;
    machine.WriteFile("zambrik.txt", "old\r\n");
    EXPECT_EQ(RunOn(machine), 0);
    EXPECT_EQ(machine.output.substr(0, 10), kPrompt);
    EXPECT_EQ(machine.output.find("ZAMBRIK"), std::string::npos);
    EXPECT_EQ(machine.ReadFile("zambrik.txt"), "old\r\n");
    EXPECT_EQ(machine.FileNames(), std::vector<std::string>{"zambrik.txt"});
    EXPECT_TRUE(machine.waits.empty());
  }
  SimulatedMachine machine;
  machine.environment = {"CMDLINE=zambrik"};
  machine.input = "3+4";
  EXPECT_EQ(RunOn(machine), 0);
  EXPECT_EQ(machine.output, std::string(kPrompt) + "3+4");
  EXPECT_TRUE(machine.FileNames().empty());
}

// The operator list -----------------------------------------------------------

TEST(RunFlow, OperatorListThenQuietEnd) {
  const struct {
    std::string tail;
    std::string input;
    std::string before;  // what comes before the list
  } kCases[] = {
      {{"?"}, "", ""},
      {{"A?B"}, "", ""},
      {{"3?4"}, "", ""},
      {{}, "?\r", std::string(kPrompt) + "?\r\n"},
      {{}, "a?b\r", std::string(kPrompt) + "A?B\r\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.tail) + c.input);
    SimulatedMachine machine;
    machine.command_tail = c.tail;
    machine.input = c.input;
    machine.environment = {"CMDLINE=zambrik ?"};
    machine.WriteFile("zambrik.txt", "old\r\n");
    EXPECT_EQ(RunOn(machine), 0);
    EXPECT_EQ(machine.output, c.before + OperatorListOutput());
    EXPECT_EQ(machine.ReadFile("zambrik.txt"), "\r\n");
    ASSERT_EQ(machine.waits.size(), 1U);
    EXPECT_EQ(machine.waits[0].asked, TickDuration(182));
    EXPECT_EQ(machine.waits[0].lasted, TickDuration(182));
  }
}

// No CMDLINE ------------------------------------------------------------------

// Without an entry containing "CMDLINE" every run stops with error 5 where
// EmitResult begins: nothing of it is shown, waited or written.
TEST(RunFlow, NoCmdlineEntryStopsEveryRunWithError5) {
  const char* const kMessage = "Unzul\x84ssiger Funktionsaufruf";
  const struct {
    std::string tail;
    std::string input;
    std::string before;  // what the run shows before the report
    std::size_t waits;
  } kCases[] = {
      // RunMode 1.
      {{"3+4"}, "", "", 0},
      {{"hello"}, "", "", 0},
      // RunMode 2.
      {{}, "3+4\r", std::string(kPrompt) + "3+4\r\n", 0},
      // RunMode 0 from the empty line and from Escape.
      {{}, "\r", std::string(kPrompt) + "\r\n", 0},
      {{}, "\x1B", std::string(kPrompt) + "\x1B", 0},
      // RunMode 0 after the list, which is shown and waited for first.
      {{"?"}, "", OperatorListOutput(), 1},
      {{}, "?\r", std::string(kPrompt) + "?\r\n" + OperatorListOutput(), 1},
  };
  const std::vector<std::vector<std::string>> kEnvironments = {
      {},
      {"PATH=/bin", "HOME=/"},
      // The search is exact in case.
      {"cmdline=zambrik 3+4", "Cmdline=zambrik 3+4"},
  };
  for (const auto& environment : kEnvironments) {
    for (const auto& c : kCases) {
      SCOPED_TRACE(testing::PrintToString(environment) +
                   testing::PrintToString(c.tail) + c.input);
      SimulatedMachine machine;
      machine.command_tail = c.tail;
      machine.input = c.input;
      machine.environment = environment;
      machine.WriteFile("zambrik.txt", "old\r\n");
      EXPECT_EQ(RunOn(machine), 5);
      EXPECT_TRUE(EndsWithReport(machine.output, c.before, kMessage))
          << machine.output;
      EXPECT_EQ(machine.ReadFile("zambrik.txt"), "old\r\n");
      EXPECT_EQ(machine.FileNames(), std::vector<std::string>{"zambrik.txt"});
      EXPECT_EQ(machine.waits.size(), c.waits);
    }
  }
}

// Whole runs leave nothing behind for the next one.
TEST(RunFlow, RunsAreIndependent) {
  for (int round = 0; round < 2; ++round) {
    SimulatedMachine machine;
    machine.command_tail = "1+1";
    machine.environment = {"CMDLINE=zambrik"};
    EXPECT_EQ(RunOn(machine), 0);
    EXPECT_EQ(machine.output,
              std::string(kBanner) + "Cmdline=zambrik\r\n1 + 1 = 2\r\n");
  }
}

// On the screen
// -----------------------------------------------------------------

// A command typed at the console, shown on the screen.
TEST(RunFlow, TypedAtTheConsole) {
  SimulatedMachine machine;
  machine.input_is_console = true;
  machine.output_is_console = true;
  machine.environment = {"CMDLINE=zambrik"};
  for (const char key : {'3', '+', '4', '\r'})
    machine.keys.push_back({0, CharacterKey(key)});
  EXPECT_EQ(RunOn(machine), 0);
  EXPECT_EQ(machine.ScreenRow(1), "Type calc>3+4");
  EXPECT_EQ(machine.ScreenRow(2), "ZAMBRIK  Output also in zambrik.txt");
  EXPECT_EQ(machine.ScreenRow(3), "3 + 4 = 7");
  EXPECT_EQ(machine.cursor.row, 4);
  EXPECT_EQ(machine.output, "");
  EXPECT_EQ(machine.ReadFile("zambrik.txt"), "3 + 4 = 7\r\n");
  // The keys were typed before the wait began: they do not end it.
  ASSERT_EQ(machine.waits.size(), 1U);
  EXPECT_EQ(machine.waits[0].lasted, TickDuration(91));
}

// Escape at the console: its glyph stays, nothing more is shown.
TEST(RunFlow, EscapeAtTheConsole) {
  SimulatedMachine machine;
  machine.input_is_console = true;
  machine.output_is_console = true;
  machine.environment = {"CMDLINE=zambrik"};
  machine.keys = {{0, CharacterKey('1')},
                  {TickDuration(3), CharacterKey('\x1B')}};
  EXPECT_EQ(RunOn(machine), 0);
  EXPECT_EQ(machine.ScreenRow(1), "Type calc>1\x1B");
  EXPECT_EQ(machine.ScreenRow(2), "");
  EXPECT_TRUE(machine.waits.empty());
  EXPECT_EQ(machine.ReadFile("zambrik.txt"), "\r\n");
}

// Scripts skip the waits ------------------------------------------------------

// ZAMBRIK_WAIT=0 ends both timed waits at once, the result's and the list's:
// the run shows and writes the same bytes, and ends with the same status.
// Any other value, or the entry written otherwise, leaves the waits as they
// are.
TEST(RunFlow, ZambrikWaitZeroSkipsTheTimedWaits) {
  const struct {
    std::string tail;
    std::string input;
    std::int64_t ticks;  // the wait's length without the entry
  } kRuns[] = {
      {"3+4", "", 91},    // RunMode 1
      {{}, "3+4\r", 91},  // RunMode 2
      {"?", "", 182},     // the list
      {{}, "?\r", 182},
  };
  const struct {
    std::vector<std::string> entries;
    bool waits;
  } kSettings[] = {
      {{"ZAMBRIK_WAIT=0"}, false},
      {{"HOME=/", "ZAMBRIK_WAIT=0", "ZAMBRIK_WAIT=1"}, false},
      {{"ZAMBRIK_WAIT=1"}, true},
      {{"ZAMBRIK_WAIT=00"}, true},
      {{"ZAMBRIK_WAIT= 0"}, true},
      {{"ZAMBRIK_WAIT=0 "}, true},
      {{"ZAMBRIK_WAIT="}, true},
      {{"ZAMBRIK_WAIT=1", "ZAMBRIK_WAIT=0"}, true},
      {{"zambrik_wait=0"}, true},
      {{"X=ZAMBRIK_WAIT=0"}, true},
  };
  for (const auto& run : kRuns) {
    SimulatedMachine plain;
    plain.command_tail = run.tail;
    plain.input = run.input;
    plain.environment = {"CMDLINE=zambrik " + run.tail};
    plain.WriteFile("zambrik.txt", "old\r\n");
    ASSERT_EQ(RunOn(plain), 0);
    ASSERT_EQ(plain.waits.size(), 1U);
    for (const auto& setting : kSettings) {
      SCOPED_TRACE(run.tail + run.input + " " +
                   testing::PrintToString(setting.entries));
      SimulatedMachine machine;
      machine.command_tail = run.tail;
      machine.input = run.input;
      machine.environment = setting.entries;
      machine.environment.push_back("CMDLINE=zambrik " + run.tail);
      machine.WriteFile("zambrik.txt", "old\r\n");
      EXPECT_EQ(RunOn(machine), 0);
      EXPECT_EQ(machine.output, plain.output);
      EXPECT_EQ(machine.ReadFile("zambrik.txt"), plain.ReadFile("zambrik.txt"));
      EXPECT_EQ(machine.FileNames(), plain.FileNames());
      if (setting.waits) {
        ASSERT_EQ(machine.waits.size(), 1U);
        EXPECT_EQ(machine.waits[0].asked, TickDuration(run.ticks));
        EXPECT_EQ(machine.waits[0].lasted, TickDuration(run.ticks));
      } else {
        EXPECT_TRUE(machine.waits.empty());
        EXPECT_EQ(machine.now, 0);
      }
    }
  }
}

// The key prompt after an error is no timed wait: with both standard input
// and output the console it still waits for its key, ZAMBRIK_WAIT=0 or not.
TEST(RunFlow, ZambrikWaitZeroKeepsTheKeyPrompt) {
  SimulatedMachine machine;
  machine.input_is_console = true;
  machine.output_is_console = true;
  machine.command_tail = "7\\0";
  machine.environment = {"ZAMBRIK_WAIT=0", "CMDLINE=zambrik 7\\0"};
  machine.keys = {{TickDuration(40), CharacterKey('x')}};
  EXPECT_EQ(RunOn(machine), 11);
  EXPECT_EQ(machine.discards, 1);
  EXPECT_EQ(machine.ScreenRow(4),
            "Beliebige Taste zum Fortsetzen dr\x81"
            "cken");
  // The run ended only when the key came.
  EXPECT_EQ(machine.now, TickDuration(40));
}

}  // namespace
}  // namespace zambrik
