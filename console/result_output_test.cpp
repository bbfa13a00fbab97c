#include "console/result_output.h"

#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "errors/stop_run.h"
#include "errors/stop_testing.h"
#include "platform/simulated/machine.h"
#include "services/timer.h"

namespace zambrik {
namespace {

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
      // The value as stored, not lower-cased.
      {{"CMDLINE=ZAMBRIK.EXE 3+4"}, "ZAMBRIK.EXE 3+4"},
      {{"CMDLINE=z\x84mbrik"}, "z\x84mbrik"},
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
      // A Windows shell takes a tab as a blank, and passes the blank before
      // a redirection on.
      {"zambrik\t3+4", "zambrik.txt", "zambrik\t3+4"},
      {"zambrik\t3+8 ", "zambrik.txt", "zambrik\t3+8 "},
      {"\t zambrik\t", "zambrik.txt", "zambrik\t"},
      {"a\tb.exe", "a\tb.txt", "a\tb.exe"},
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

// A program under a directory with a blank is called by its quoted name.
TEST(LogFileNameFromCommand, QuotedProgramName) {
  const struct {
    Text command_line;
    Text name;
    Text afterwards;
  } kCases[] = {
      {"\"C:\\my tools\\zambrik.exe\" 3+4", "c:\\my tools\\zambrik.txt",
       "\"c:\\my tools\\zambrik.exe\" 3+4"},
      {"\"C:\\my tools\\zambrik\" 3+5", "c:\\my tools\\zambrik.txt",
       "\"c:\\my tools\\zambrik\" 3+5"},
      {"\"zambrik\" 3+6", "zambrik.txt", "\"zambrik\" 3+6"},
      {"\"/opt/my tools/zambrik\" 3+4", "/opt/my tools/zambrik.txt",
       "\"/opt/my tools/zambrik\" 3+4"},
      // The tail may follow the closing quote at once.
      {"\"zambrik\"3+4", "zambrik.txt", "\"zambrik\"3+4"},
      {" \t \"ZAMBRIK.EXE\"", "zambrik.txt", "\"zambrik.exe\""},
      // Only a ".exe" at the name's end is dropped, and only one; a ".exe"
      // in the tail or in a directory does not cut the quoted name.
      {"\"c:\\a.exe b\\zambrik\" x.exe", "c:\\a.exe b\\zambrik.txt",
       "\"c:\\a.exe b\\zambrik\" x.exe"},
      {"\"zambrik.exe.exe\"", "zambrik.exe.txt", "\"zambrik.exe.exe\""},
      {"\"zambrik.com\" 3+4", "zambrik.com.txt", "\"zambrik.com\" 3+4"},
      // A tab inside the quotes is part of the name.
      {"\"a\tb\" 1", "a\tb.txt", "\"a\tb\" 1"},
      // Nothing between the quotes, or only ".exe": no name, as for a line
      // with neither ".exe" nor a blank.
      {"\"\" 3+4", "", "\"\" 3+4"},
      {"\".EXE\" 3+4", "", "\".exe\" 3+4"},
      // Without its closing quote the line is no quoted name: the rule for
      // an unquoted one keeps the quote in the name.
      {"\"zambrik 3+4", "\"zambrik.txt", "\"zambrik 3+4"},
      {"\"c:\\my tools\\zambrik.exe 3+4", "\"c:\\my tools\\zambrik.txt",
       "\"c:\\my tools\\zambrik.exe 3+4"},
      {"\"zambrik", "", "\"zambrik"},
      // A quote further on makes no quoted name.
      {"zambrik \"3 + 4\"", "zambrik.txt", "zambrik \"3 + 4\""},
      {"a\"b c\" 1", "a\"b.txt", "a\"b c\" 1"},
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
  RunServices services(machine);
  ReportingStopHandler stop(services);
  ScopedStopHandler installed(&stop);
  Text result_line = line;
  try {
    EmitResult(services, mode, result_line);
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
      // Code page 437 goes to the host as it is, in the name too.
      {RunMode::kCommandTail, "CMDLINE=Z\x84mbrik 3", "\x84\x9A",
       "ZAMBRIK  Output also in z\x84mbrik.txt\r\nCmdline=Z\x84mbrik "
       "3\r\n\x84\x9A\r\n",
       "z\x84mbrik.txt", "\x84\x9A\r\n"},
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
    EXPECT_EQ(machine.FileNames(), std::vector<std::string>{c.log_name});
    if (c.mode == RunMode::kQuiet) {
      EXPECT_TRUE(machine.waits.empty());
    } else {
      ASSERT_EQ(machine.waits.size(), 1U);
      EXPECT_EQ(machine.waits[0].asked, TickDuration(91));
      EXPECT_EQ(machine.waits[0].lasted, TickDuration(91));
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
    EXPECT_EQ(machine.FileNames(), std::vector<std::string>{"zambrik.txt"});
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
  machine.keys = {{TickDuration(40), CharacterKey('x')}};
  EXPECT_EQ(EmitOn(machine, RunMode::kTyped, "1"), 0);
  ASSERT_EQ(machine.waits.size(), 1U);
  EXPECT_EQ(machine.waits[0].asked, TickDuration(91));
  EXPECT_EQ(machine.waits[0].lasted, TickDuration(40));
  EXPECT_EQ(machine.ReadFile("zambrik.txt"), "1\r\n");
}

// A LogFile in a directory the command line names: the name goes to the
// host with the directory as the command line writes it.
TEST(EmitResult, DirectoryOfTheCommandLine) {
  const struct {
    const char* cmdline;
    const char* name;
  } kCases[] = {
      {"CMDLINE=sub/zambrik 3+4", "sub/zambrik.txt"},
      {"CMDLINE=SUB\\ZAMBRIK.EXE 3+4", "sub\\zambrik.txt"},
      {"CMDLINE=C:\\TOOLS\\ZAMBRIK.EXE 3+4", "c:\\tools\\zambrik.txt"},
      // A quoted name keeps its blank; a tab ends an unquoted one.
      {"CMDLINE=\"C:\\My Tools\\ZAMBRIK.EXE\" 3+4",
       "c:\\my tools\\zambrik.txt"},
      {"CMDLINE=\"my tools/zambrik\" 3+4", "my tools/zambrik.txt"},
      {"CMDLINE=sub\\zambrik\t3+8 ", "sub\\zambrik.txt"},
      // The folders are the host's: what no DOS name may hold reaches it.
      {"CMDLINE=zambrik-1.2.3-linux-x86_64/zambrik 3+4",
       "zambrik-1.2.3-linux-x86_64/zambrik.txt"},
      {"CMDLINE=\"C:\\Users\\first.last\\OneDrive - Contoso, "
       "Inc\\a+b\\[x]\\ZAMBRIK.EXE\" 3+4",
       "c:\\users\\first.last\\onedrive - contoso, inc\\a+b\\[x]\\zambrik.txt"},
      {"CMDLINE=/home/me/?\xA2"
       "d?/zambrik 3+4",
       "/home/me/?\xA2"
       "d?/zambrik.txt"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.cmdline);
    SimulatedMachine machine;
    machine.environment = {c.cmdline};
    EXPECT_EQ(EmitOn(machine, RunMode::kQuiet, "1"), 0);
    EXPECT_EQ(machine.FileNames(), std::vector<std::string>{c.name});
    EXPECT_EQ(machine.ReadFile(c.name), "1\r\n");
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
    EXPECT_TRUE(IsReport(machine.output, "Unzul\x84ssiger Funktionsaufruf"))
        << machine.output;
    EXPECT_TRUE(machine.waits.empty());
    EXPECT_EQ(machine.ReadFile("zambrik.txt"), "old\r\n");
    EXPECT_EQ(machine.FileNames(), std::vector<std::string>{"zambrik.txt"});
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
  EXPECT_EQ(machine.waits[0].lasted, TickDuration(91));
}

// A file name that is no DOS name, whatever its folders.
TEST(EmitResult, BadFileNameStopsWith64) {
  // A quote that is never closed stays in the name.
  for (const char* name : {"a+b", "a;b", "a[b", "a.b.c", "\"zambrik",
                           "first.last/a,b", "a+b\\x.y"}) {
    SCOPED_TRACE(name);
    SimulatedMachine machine;
    const std::string cmdline = std::string(name) + " 3+4";
    machine.environment = {"CMDLINE=" + cmdline};
    ExpectFileStop(machine, std::string(name) + ".txt", cmdline, 64,
                   "Unzul\x84ssiger Dateiname");
    EXPECT_TRUE(machine.FileNames().empty());
  }
}

// Faults of the host at each step of putting out the LogFile, after the
// lines and the wait; the old LogFile stays whole.
TEST(EmitResult, HostFileFaults) {
  const struct {
    const char* what;
    FileFaults faults;
    int number;
    const char* message;
  } kCases[] = {
      {"read-only LogFile",
       {FileError::kPathFileAccessError, {}, {}, {}},
       75,
       "Pfad-/Datei-Zugriffsfehler"},
      {"sharing violation",
       {FileError::kPermissionDenied, {}, {}, {}},
       70,
       "Zugriff nicht gestattet"},
      {"no handle free",
       {FileError::kTooManyFiles, {}, {}, {}},
       67,
       "Zu viele Dateien"},
      {"name the system cannot take",
       {FileError::kBadFileName, {}, {}, {}},
       64,
       "Unzul\x84ssiger Dateiname"},
      {"device failure opening",
       {FileError::kDeviceIoError, {}, {}, {}},
       57,
       "Ger\x84te-E/A-Fehler"},
      {"disk full",
       {{}, {}, FileError::kDiskFull, {}},
       61,
       "Diskette/Festplatte voll"},
      {"device failure writing",
       {{}, {}, FileError::kDeviceIoError, {}},
       57,
       "Ger\x84te-E/A-Fehler"},
      {"failure putting it in place",
       {{}, {}, {}, FileError::kPathFileAccessError},
       75,
       "Pfad-/Datei-Zugriffsfehler"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    SimulatedMachine machine;
    machine.environment = {"CMDLINE=zambrik 3+4"};
    machine.WriteFile("zambrik.txt", "old\r\n");
    machine.file_faults = c.faults;
    ExpectFileStop(machine, "zambrik.txt", "zambrik 3+4", c.number, c.message);
    EXPECT_EQ(machine.ReadFile("zambrik.txt"), "old\r\n");
    EXPECT_EQ(machine.FileNames(), std::vector<std::string>{"zambrik.txt"});
  }
}

// A LogFile that does not exist yet meets the faults of creating it.
TEST(EmitResult, HostFaultsCreatingTheLogFile) {
  const struct {
    FileError fault;
    int number;
    const char* message;
  } kCases[] = {
      {FileError::kPathNotFound, 76, "Pfad nicht gefunden"},
      {FileError::kTooManyFiles, 67, "Zu viele Dateien"},
      {FileError::kFileNotFound, 53, "Datei nicht gefunden"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.number);
    SimulatedMachine machine;
    machine.environment = {"CMDLINE=nodir/zambrik 3+4"};
    machine.file_faults.create = c.fault;
    ExpectFileStop(machine, "nodir/zambrik.txt", "nodir/zambrik 3+4", c.number,
                   c.message);
    EXPECT_TRUE(machine.FileNames().empty());
  }
}

// In the quiet mode the stop comes with nothing shown before it.
TEST(EmitResult, QuietFileFault) {
  SimulatedMachine machine;
  machine.environment = {"CMDLINE=zambrik"};
  machine.file_faults.write = FileError::kDiskFull;
  EXPECT_EQ(EmitOn(machine, RunMode::kQuiet, ""), 61);
  EXPECT_TRUE(IsReport(machine.output, "Diskette/Festplatte voll"))
      << machine.output;
  EXPECT_TRUE(machine.FileNames().empty());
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
