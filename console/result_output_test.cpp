#include "console/result_output.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "errors/stop_run.h"
#include "errors/stop_testing.h"
#include "platform/child_process_testing.h"
#include "platform/simulated_machine.h"

namespace zambrik {
namespace {

// TrimBoth
// ---------------------------------------------------------------------

TEST(TrimBoth, OnlyBlanksAtBothEnds) {
  const struct {
    Text text;
    Text trimmed;
  } kCases[] = {
      {" 3 + 4 = 7", "3 + 4 = 7"},
      {"  a b  ", "a b"},
      {"abc", "abc"},
      {"", ""},
      {"     ", ""},
      // Only the blank counts: tabs, NUL and other control bytes stay.
      {"\t3\t", "\t3\t"},
      {" \t ", "\t"},
      {std::string(" \0 ", 3), std::string("\0", 1)},
      {"\xFF x \xFF", "\xFF x \xFF"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    const Text argument = c.text;
    EXPECT_EQ(TrimBoth(argument), c.trimmed);
    EXPECT_EQ(argument, c.text);
  }
}

// FindCmdlineValue
// -------------------------------------------------------------

TEST(FindCmdlineValue, FirstEntryContainingTheWord) {
  const struct {
    std::vector<std::string> environment;
    Text value;
  } kCases[] = {
      {{"CMDLINE=zambrik 3+4"}, "zambrik 3+4"},
      {{"PATH=/bin", "HOME=/", "CMDLINE=C:\\TOOLS\\ZAMBRIK.EXE 3+4"},
       "C:\\TOOLS\\ZAMBRIK.EXE 3+4"},
      // The word may stand anywhere, in the value too; the first entry wins.
      {{"PATH=C:\\CMDLINE", "CMDLINE=zambrik 3+4"}, "C:\\CMDLINE"},
      {{"MYCMDLINEX=abc"}, "abc"},
      // Exact case: lower case does not count.
      {{"cmdline=no", "Cmdline=no", "CMDLINE=yes"}, "yes"},
      // Only the first "=" separates.
      {{"CMDLINE=A=B"}, "A=B"},
      {{"CMDLINE="}, ""},
      // No "=": the whole entry.
      {{"XCMDLINEY"}, "XCMDLINEY"},
      {{"CMDLINE"}, "CMDLINE"},
      // The value as stored, not lower-cased; UTF-8 decoded.
      {{"CMDLINE=ZAMBRIK.EXE 3+4"}, "ZAMBRIK.EXE 3+4"},
      {{"CMDLINE=zämbrik"}, "z\x84mbrik"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.environment));
    SimulatedMachine machine;
    machine.environment = c.environment;
    ThrowingStopHandler stop;
    EXPECT_EQ(FindCmdlineValue(machine), c.value);
  }
}

// The scan goes on past the end of the environment until entry 256 is
// refused.
TEST(FindCmdlineValue, NoEntryStopsWithError5) {
  const std::vector<std::vector<std::string>> kEnvironments = {
      {},
      {"PATH=/bin"},
      {"cmdline=zambrik"},
  };
  for (const auto& environment : kEnvironments) {
    SCOPED_TRACE(testing::PrintToString(environment));
    SimulatedMachine machine;
    machine.environment = environment;
    EXPECT_EQ(StopCodeOf([&] { FindCmdlineValue(machine); }),
              std::optional<ErrorCode>(ErrorCode::kIllegalFunctionCall));
  }
}

TEST(FindCmdlineValue, OnlyTheFirst255EntriesCount) {
  std::vector<std::string> environment(254, "X=1");
  environment.push_back("CMDLINE=at255");
  {
    SimulatedMachine machine;
    machine.environment = environment;
    ThrowingStopHandler stop;
    EXPECT_EQ(FindCmdlineValue(machine), "at255");
  }
  environment.back() = "X=1";
  environment.push_back("CMDLINE=at256");
  SimulatedMachine machine;
  machine.environment = environment;
  EXPECT_EQ(StopCodeOf([&] { FindCmdlineValue(machine); }),
            std::optional<ErrorCode>(ErrorCode::kIllegalFunctionCall));
}

// LogFileNameFromCommand
// -------------------------------------------------------

TEST(LogFileNameFromCommand, NameAndChangedArgument) {
  const struct {
    Text command_line;
    Text name;
    Text afterwards;  // the argument, lower-cased, leading blanks gone
  } kCases[] = {
      {"ZAMBRIK 3+4", "zambrik.txt", "zambrik 3+4"},
      {"zambrik 3+4", "zambrik.txt", "zambrik 3+4"},
      {"  zambrik.exe", "zambrik.txt", "zambrik.exe"},
      {"ZAMBRIK.EXE", "zambrik.txt", "zambrik.exe"},
      // ".exe" is searched first and wins over an earlier blank.
      {"RUN ZAMBRIK.EXE", "run zambrik.txt", "run zambrik.exe"},
      {"a b.exe c", "a b.txt", "a b.exe c"},
      {"zambrik.exe.exe", "zambrik.txt", "zambrik.exe.exe"},
      {"C:\\TOOLS\\ZAMBRIK.EXE 3+4", "c:\\tools\\zambrik.txt",
       "c:\\tools\\zambrik.exe 3+4"},
      {"/opt/calc/zambrik 3+4", "/opt/calc/zambrik.txt",
       "/opt/calc/zambrik 3+4"},
      // Trailing blanks are kept, so a blank after the name still counts.
      {"zambrik ", "zambrik.txt", "zambrik "},
      {"  zambrik  ", "zambrik.txt", "zambrik  "},
      // ".exe" at the very front leaves nothing of the name.
      {".exe", ".txt", ".exe"},
      // Neither ".exe" nor a blank: no name.
      {"zambrik", "", "zambrik"},
      {"ZAMBRIK", "", "zambrik"},
      {"zambrik\t3+4", "", "zambrik\t3+4"},
      {"", "", ""},
      {"   ", "", ""},
      {"a=b", "", "a=b"},
      // Only A to Z are lower-cased.
      {"\x8E"
       "BC X",
       "\x8E"
       "bc.txt",
       "\x8E"
       "bc x"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.command_line));
    Text argument = c.command_line;
    EXPECT_EQ(LogFileNameFromCommand(argument), c.name);
    EXPECT_EQ(argument, c.afterwards);
  }
}

// EmitResult
// -------------------------------------------------------------------

/// Runs EmitResult on `machine` as the real program would end: the reporting
/// stop installed, the run ended through the host. Gives the exit status.
int EmitOn(SimulatedMachine& machine, RunMode mode, const Text& line) {
  ReportingStopHandler stop(machine);
  ScopedStopHandler installed(&stop);
  Runtime runtime(machine);
  ProgramState state;
  state.run_mode = mode;
  Text result_line = line;
  try {
    EmitResult(runtime, state, result_line);
  } catch (const ProgramExit& exit) {
    return exit.status;
  }
  return -1;
}

std::string ReportPattern(const std::string& message) {
  return "\r\n" + message +
         " in Zeile 450 von Modul ZAMBRIK  an Adresse "
         "[0-9A-F]{4}:[0-9A-F]{4}\r\n";
}

bool IsReport(const std::string& output, const std::string& message) {
  return std::regex_match(output, std::regex(ReportPattern(message)));
}

struct EmitCase {
  RunMode mode;
  std::string cmdline;  // the environment entry
  Text line;            // as handed to EmitResult
  std::string output;
  std::string log_name;
  std::string log;
};

TEST(EmitResult, OutputAndLogFilePerRunMode) {
  const EmitCase kCases[] = {
      {RunMode::kCommandTail, "CMDLINE=zambrik 3+4", " 3 + 4 = 7",
       "ZAMBRIK  Output also in zambrik.txt\r\n"
       "Cmdline=zambrik 3+4\r\n"
       "3 + 4 = 7\r\n",
       "zambrik.txt", "3 + 4 = 7\r\n"},
      {RunMode::kTyped, "CMDLINE=zambrik", " 3 + 4 = 7",
       "ZAMBRIK  Output also in zambrik.txt\r\n"
       "3 + 4 = 7\r\n",
       "zambrik.txt", "3 + 4 = 7\r\n"},
      {RunMode::kQuiet, "CMDLINE=zambrik 3+4", "", "", "zambrik.txt", "\r\n"},
      // The "Cmdline=" line shows the value as stored, in its own case; the
      // name is lower-cased.
      {RunMode::kCommandTail, "CMDLINE=ZAMBRIK.EXE 3+4", "3 + 4 = 7",
       "ZAMBRIK  Output also in zambrik.txt\r\n"
       "Cmdline=ZAMBRIK.EXE 3+4\r\n"
       "3 + 4 = 7\r\n",
       "zambrik.txt", "3 + 4 = 7\r\n"},
      {RunMode::kCommandTail, "CMDLINE=CALC.EXE 3+4", "3 + 4 = 7",
       "ZAMBRIK  Output also in calc.txt\r\n"
       "Cmdline=CALC.EXE 3+4\r\n"
       "3 + 4 = 7\r\n",
       "calc.txt", "3 + 4 = 7\r\n"},
      {RunMode::kCommandTail, "CMDLINE=", "x",
       "ZAMBRIK  Output also in zambrik.txt\r\nCmdline=\r\nx\r\n",
       "zambrik.txt", "x\r\n"},
      {RunMode::kCommandTail, "CMDLINE=A=B", "x",
       "ZAMBRIK  Output also in zambrik.txt\r\nCmdline=A=B\r\nx\r\n",
       "zambrik.txt", "x\r\n"},
      {RunMode::kCommandTail, "PATH=C:\\CMDLINE", "x",
       "ZAMBRIK  Output also in zambrik.txt\r\nCmdline=C:\\CMDLINE\r\nx\r\n",
       "zambrik.txt", "x\r\n"},
      // An empty line, and one of blanks only, are shown and written empty.
      {RunMode::kCommandTail, "CMDLINE=zambrik 17", "",
       "ZAMBRIK  Output also in zambrik.txt\r\nCmdline=zambrik 17\r\n\r\n",
       "zambrik.txt", "\r\n"},
      {RunMode::kTyped, "CMDLINE=zambrik", "    ",
       "ZAMBRIK  Output also in zambrik.txt\r\n\r\n", "zambrik.txt", "\r\n"},
      // Only blanks are trimmed.
      {RunMode::kTyped, "CMDLINE=zambrik", " \ta\t ",
       "ZAMBRIK  Output also in zambrik.txt\r\n\ta\t\r\n", "zambrik.txt",
       "\ta\t\r\n"},
      // Code page 437 goes out as UTF-8, to the screen and to the file.
      {RunMode::kCommandTail, "CMDLINE=Zämbrik 3", "\x84\x9A",
       "ZAMBRIK  Output also in zämbrik.txt\r\nCmdline=Zämbrik 3\r\näÜ\r\n",
       "zämbrik.txt", "äÜ\r\n"},
      // A blank in the name is kept.
      {RunMode::kTyped, "CMDLINE=RUN ZAMBRIK.EXE", "1",
       "ZAMBRIK  Output also in run zambrik.txt\r\n1\r\n", "run zambrik.txt",
       "1\r\n"},
  };
  for (const EmitCase& c : kCases) {
    SCOPED_TRACE(c.cmdline + " / " + c.line);
    SimulatedMachine machine;
    machine.environment = {"HOME=/", c.cmdline};
    EXPECT_EQ(EmitOn(machine, c.mode, c.line), 0);
    EXPECT_EQ(machine.output, c.output);
    EXPECT_EQ(machine.ReadFile(c.log_name), c.log);
    EXPECT_EQ(machine.ListDirectory(), std::vector<std::string>{c.log_name});
    if (c.mode == RunMode::kQuiet) {
      EXPECT_TRUE(machine.waits.empty());
    } else {
      ASSERT_EQ(machine.waits.size(), 1U);
      EXPECT_EQ(machine.waits[0].asked, 91);
      EXPECT_EQ(machine.waits[0].lasted, 91);
    }
  }
}

// The new line is the whole content; nothing of the old stays.
TEST(EmitResult, ReplacesTheOldContent) {
  for (const RunMode mode :
       {RunMode::kQuiet, RunMode::kCommandTail, RunMode::kTyped}) {
    SimulatedMachine machine;
    machine.environment = {"CMDLINE=zambrik x"};
    machine.WriteFile("zambrik.txt", std::string(1000, 'o') + "\x1A");
    EXPECT_EQ(EmitOn(machine, mode, "x"), 0);
    EXPECT_EQ(machine.ReadFile("zambrik.txt"), "x\r\n");
    EXPECT_EQ(machine.ListDirectory(), std::vector<std::string>{"zambrik.txt"});
  }
}

// A line longer than the 512-byte buffer is written whole.
TEST(EmitResult, LongLine) {
  SimulatedMachine machine;
  machine.environment = {"CMDLINE=zambrik"};
  const Text line(1500, '7');
  EXPECT_EQ(EmitOn(machine, RunMode::kQuiet, line), 0);
  EXPECT_EQ(machine.ReadFile("zambrik.txt"), line + "\r\n");
}

// A key ends the wait early and is left for whoever reads next.
TEST(EmitResult, KeyEndsTheWait) {
  SimulatedMachine machine;
  machine.environment = {"CMDLINE=zambrik"};
  machine.keys = {{40, "x"}};
  EXPECT_EQ(EmitOn(machine, RunMode::kTyped, "1"), 0);
  ASSERT_EQ(machine.waits.size(), 1U);
  EXPECT_EQ(machine.waits[0].asked, 91);
  EXPECT_EQ(machine.waits[0].lasted, 40);
  EXPECT_EQ(machine.ReadFile("zambrik.txt"), "1\r\n");
}

// A LogFile in a directory the command line names.
TEST(EmitResult, DirectoryOfTheCommandLine) {
  for (const char* cmdline :
       {"CMDLINE=sub/zambrik 3+4", "CMDLINE=SUB\\ZAMBRIK.EXE 3+4"}) {
    SCOPED_TRACE(cmdline);
    SimulatedMachine machine;
    std::filesystem::create_directory(machine.directory() + "/sub");
    machine.environment = {cmdline};
    EXPECT_EQ(EmitOn(machine, RunMode::kQuiet, "1"), 0);
    EXPECT_EQ(machine.ReadFile("sub/zambrik.txt"), "1\r\n");
  }
}

// Without CMDLINE nothing of EmitResult is shown, waited or written.
TEST(EmitResult, NoCmdlineStopsFirst) {
  for (const RunMode mode :
       {RunMode::kQuiet, RunMode::kCommandTail, RunMode::kTyped}) {
    SimulatedMachine machine;
    machine.environment = {"cmdline=zambrik 3+4"};
    machine.WriteFile("zambrik.txt", "old\r\n");
    EXPECT_EQ(EmitOn(machine, mode, "3 + 4 = 7"), 5);
    EXPECT_TRUE(IsReport(machine.output, "Unzulässiger Funktionsaufruf"))
        << machine.output;
    EXPECT_TRUE(machine.waits.empty());
    EXPECT_EQ(machine.ReadFile("zambrik.txt"), "old\r\n");
    EXPECT_EQ(machine.ListDirectory(), std::vector<std::string>{"zambrik.txt"});
  }
}

// Log file errors
// ---------------------------------------------------------------

std::string Shown(const std::string& name, const std::string& cmdline) {
  return "ZAMBRIK  Output also in " + name + "\r\nCmdline=" + cmdline +
         "\r\n3 + 4 = 7\r\n";
}

/// Checks a run that stops on the LogFile after the lines and the wait.
void ExpectFileStop(SimulatedMachine& machine, const std::string& name,
                    const std::string& cmdline, int number,
                    const std::string& message) {
  EXPECT_EQ(EmitOn(machine, RunMode::kCommandTail, "3 + 4 = 7"), number);
  const std::string shown = Shown(name, cmdline);
  ASSERT_EQ(machine.output.substr(0, shown.size()), shown);
  EXPECT_TRUE(IsReport(machine.output.substr(shown.size()), message))
      << machine.output;
  ASSERT_EQ(machine.waits.size(), 1U);
  EXPECT_EQ(machine.waits[0].lasted, 91);
}

TEST(EmitResult, MissingDirectoryStopsWith76) {
  SimulatedMachine machine;
  machine.environment = {"CMDLINE=nodir/zambrik 3+4"};
  ExpectFileStop(machine, "nodir/zambrik.txt", "nodir/zambrik 3+4", 76,
                 "Pfad nicht gefunden");
  EXPECT_TRUE(machine.ListDirectory().empty());
}

TEST(EmitResult, DrivePrefixStopsWith76) {
  SimulatedMachine machine;
  machine.environment = {"CMDLINE=C:\\TOOLS\\ZAMBRIK.EXE 3+4"};
  machine.WriteFile("zambrik.txt", "old\r\n");
  ExpectFileStop(machine, "c:\\tools\\zambrik.txt",
                 "C:\\TOOLS\\ZAMBRIK.EXE 3+4", 76, "Pfad nicht gefunden");
  EXPECT_EQ(machine.ListDirectory(), std::vector<std::string>{"zambrik.txt"});
  EXPECT_EQ(machine.ReadFile("zambrik.txt"), "old\r\n");
}

// A name that is no DOS path.
TEST(EmitResult, BadFileNameStopsWith64) {
  for (const char* name : {"a+b", "a;b", "a[b", "a.b.c"}) {
    SCOPED_TRACE(name);
    SimulatedMachine machine;
    const std::string cmdline = std::string(name) + " 3+4";
    machine.environment = {"CMDLINE=" + cmdline};
    ExpectFileStop(machine, std::string(name) + ".txt", cmdline, 64,
                   "Unzulässiger Dateiname");
    EXPECT_TRUE(machine.ListDirectory().empty());
  }
}

TEST(EmitResult, ReadOnlyLogFileStopsWith75) {
  SimulatedMachine machine;
  machine.environment = {"CMDLINE=zambrik 3+4"};
  machine.WriteFile("zambrik.txt", "old\r\n");
  const std::filesystem::path path = machine.directory() + "/zambrik.txt";
  std::filesystem::permissions(path, std::filesystem::perms::owner_read |
                                         std::filesystem::perms::group_read |
                                         std::filesystem::perms::others_read);
  // The superuser writes files whatever their permissions say: the run is
  // made by a user they bind.
  RunAsUnprivileged(machine.directory(), [&] {
    ExpectFileStop(machine, "zambrik.txt", "zambrik 3+4", 75,
                   "Pfad-/Datei-Zugriffsfehler");
    EXPECT_EQ(machine.ReadFile("zambrik.txt"), "old\r\n");
    EXPECT_EQ(machine.ListDirectory(), std::vector<std::string>{"zambrik.txt"});
  });
}

// Faults of the host, by the errno each one has; the old LogFile stays whole
// and no stray file is left.
TEST(EmitResult, HostFileFaults) {
  const struct {
    int open_error;
    int write_error;
    bool short_write;
    int number;
    const char* message;
  } kCases[] = {
      {EMFILE, 0, false, 67, "Zu viele Dateien"},
      {ENFILE, 0, false, 67, "Zu viele Dateien"},
      {ENOSPC, 0, false, 67, "Zu viele Dateien"},
      {EINVAL, 0, false, 67, "Zu viele Dateien"},
      {ENOENT, 0, false, 76, "Pfad nicht gefunden"},
      {ENOTDIR, 0, false, 76, "Pfad nicht gefunden"},
      {EACCES, 0, false, 75, "Pfad-/Datei-Zugriffsfehler"},
      {EROFS, 0, false, 75, "Pfad-/Datei-Zugriffsfehler"},
      {EBUSY, 0, false, 70, "Zugriff nicht gestattet"},
      {ENAMETOOLONG, 0, false, 64, "Unzulässiger Dateiname"},
      {EIO, 0, false, 57, "Geräte-E/A-Fehler"},
      {0, ENOSPC, false, 61, "Diskette/Festplatte voll"},
      {0, EDQUOT, false, 61, "Diskette/Festplatte voll"},
      {0, EIO, false, 57, "Geräte-E/A-Fehler"},
      {0, EACCES, false, 75, "Pfad-/Datei-Zugriffsfehler"},
      {0, EINVAL, false, 75, "Pfad-/Datei-Zugriffsfehler"},
      {0, 0, true, 61, "Diskette/Festplatte voll"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.number);
    SCOPED_TRACE(c.open_error);
    SCOPED_TRACE(c.write_error);
    SimulatedMachine machine;
    machine.environment = {"CMDLINE=zambrik 3+4"};
    machine.WriteFile("zambrik.txt", "old\r\n");
    machine.open_error = c.open_error;
    machine.write_error = c.write_error;
    machine.short_write = c.short_write;
    ExpectFileStop(machine, "zambrik.txt", "zambrik 3+4", c.number, c.message);
    EXPECT_EQ(machine.ReadFile("zambrik.txt"), "old\r\n");
    EXPECT_EQ(machine.ListDirectory(), std::vector<std::string>{"zambrik.txt"});
  }
}

// In the quiet mode the stop comes with nothing shown before it.
TEST(EmitResult, QuietFileFault) {
  SimulatedMachine machine;
  machine.environment = {"CMDLINE=zambrik"};
  machine.short_write = true;
  EXPECT_EQ(EmitOn(machine, RunMode::kQuiet, ""), 61);
  EXPECT_TRUE(IsReport(machine.output, "Diskette/Festplatte voll"))
      << machine.output;
  EXPECT_TRUE(machine.ListDirectory().empty());
}

// On the screen
// ----------------------------------------------------------------

TEST(EmitResult, OnTheScreen) {
  SimulatedMachine machine;
  machine.output_is_console = true;
  machine.environment = {"CMDLINE=zambrik 3+4"};
  EXPECT_EQ(EmitOn(machine, RunMode::kCommandTail, " 3 + 4 = 7"), 0);
  EXPECT_EQ(machine.ScreenRow(1), "ZAMBRIK  Output also in zambrik.txt");
  EXPECT_EQ(machine.ScreenRow(2), "Cmdline=zambrik 3+4");
  EXPECT_EQ(machine.ScreenRow(3), "3 + 4 = 7");
  EXPECT_EQ(machine.cursor.row, 4);
  EXPECT_EQ(machine.cursor.column, 1);
  EXPECT_EQ(machine.output, "");
  EXPECT_EQ(machine.ReadFile("zambrik.txt"), "3 + 4 = 7\r\n");
}

// From the window's bottom row each line end scrolls the window.
TEST(EmitResult, OnTheScreenFromTheBottomRow) {
  SimulatedMachine machine;
  machine.output_is_console = true;
  machine.start_cursor = {24, 1};
  machine.environment = {"CMDLINE=zambrik"};
  EXPECT_EQ(EmitOn(machine, RunMode::kTyped, "1"), 0);
  EXPECT_EQ(machine.ScreenRow(22), "ZAMBRIK  Output also in zambrik.txt");
  EXPECT_EQ(machine.ScreenRow(23), "1");
  EXPECT_EQ(machine.ScreenRow(24), "");
  EXPECT_EQ(machine.cursor.row, 24);
}

}  // namespace
}  // namespace zambrik
