// The real zambrik binary on a terminal: its own process on a pseudo-terminal
// of 25 x 80 whose other side is read by libvterm, a terminal emulator that
// also answers the cursor position report the program asks for at its start.
// A case puts the emulator's cursor where the run starts, types keys as a
// terminal sends them, and compares the whole screen, the cursor, the
// LogFile, the exit status and the terminal's settings. No case sits through
// a wait: a key or a signal ends every one.

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "tests/terminal_harness.h"

namespace zambrik::terminal_harness {
namespace {

// Keys as a terminal sends them.
constexpr std::string_view kEnter = "\r";
constexpr std::string_view kBackspace = "\x7f";
constexpr std::string_view kEscape = "\x1b";
constexpr std::string_view kLeft = "\x1b[D";

constexpr std::string_view kBanner = "ZAMBRIK  Output also in zambrik.txt";
constexpr std::string_view kKeyPrompt =
    "Beliebige Taste zum Fortsetzen drücken";

// A command from the arguments: the banner, the command line and the result,
// then the 5 s wait, which a key ends; the LogFile gets the result.
struct CommandTailCase {
  const char* name;
  Position start;
  Rows shown;  // the screen before the run
  Rows screen;
  Position cursor;
};

const CommandTailCase kCommandTailCases[] = {
    // The usual start, under a shell prompt on the last row: the window
    // scrolls once before the first line, each line end on the window's
    // bottom row scrolls it again, and the last row stays as it was.
    {"FromTheLastRow",
     {25, 1},
     {{5, "earlier output"}, {24, "$ zambrik 3+4"}, {25, "last row stays"}},
     {{1, "earlier output"},
      {20, "$ zambrik 3+4"},
      {21, std::string(kBanner)},
      {22, "Cmdline=zambrik 3+4"},
      {23, "3 + 4 = 7"},
      {25, "last row stays"}},
     {24, 1}},
    {"FromMidScreen",
     {10, 1},
     {{9, "$ zambrik 3+4"}},
     {{9, "$ zambrik 3+4"},
      {10, std::string(kBanner)},
      {11, "Cmdline=zambrik 3+4"},
      {12, "3 + 4 = 7"}},
     {13, 1}},
};

void PrintTo(const CommandTailCase& c, std::ostream* out) { *out << c.name; }

class CommandTail : public ::testing::TestWithParam<CommandTailCase> {};

TEST_P(CommandTail, ShowsTheResultAndAKeyEndsTheWait) {
  const CommandTailCase& c = GetParam();
  ScratchDirectory directory;
  TerminalRun run;
  ASSERT_TRUE(
      StartZambrik(run, directory, {"3+4"}, "zambrik 3+4", c.start, c.shown));
  ASSERT_TRUE(run.WaitForText("3 + 4 = 7"));
  run.WaitForScreen(ScreenText(c.screen));
  EXPECT_EQ(run.Screen(), ScreenText(c.screen)) << "during the wait";

  const std::optional<int> status = run.EndWaitWithKey(" ");
  ASSERT_TRUE(status) << "the key did not end the wait";
  EXPECT_EQ(ExitCode(*status), 0);
  ExpectScreen(run, c.screen, c.cursor);
  EXPECT_EQ(
      directory.Contents(),
      (std::map<std::string, std::string>{{"zambrik.txt", "3 + 4 = 7\r\n"}}));
}

INSTANTIATE_TEST_SUITE_P(
    Terminal, CommandTail, ::testing::ValuesIn(kCommandTailCases),
    [](const ::testing::TestParamInfo<CommandTailCase>& info) {
      return std::string(info.param.name);
    });

// A program called by its path from a folder that no DOS name may be, in an
// environment of hundreds of entries, one of them JOB_CMDLINE and none
// CMDLINE: the terminal shows the log's name as the screen can, and the log
// lies beside the program.
struct FolderCase {
  const char* name;
  std::string folder;   // as the system has it, in UTF-8
  std::string command;  // the command line as the screen shows it
  std::string log;      // the log's name as the banner shows it
};

const FolderCase kFolderCases[] = {
    {"TheTarballsFolder", "zambrik-1.2.3-linux-x86_64",
     "./zambrik-1.2.3-linux-x86_64/zambrik 3+4",
     "./zambrik-1.2.3-linux-x86_64/zambrik.txt"},
    {"BlanksACommaAndCapitals", "OneDrive - Contoso, Inc",
     "\"./OneDrive - Contoso, Inc/zambrik\" 3+4",
     "./onedrive - contoso, inc/zambrik.txt"},
    // 'Łódź': code page 437 has the 'ó', neither 'Ł' nor 'ź'.
    {"LettersCodePage437Lacks",
     "\xC5\x81\xC3\xB3"
     "d\xC5\xBA",
     "./?\xC3\xB3"
     "d?/zambrik 3+4",
     "./?\xC3\xB3"
     "d?/zambrik.txt"},
};

void PrintTo(const FolderCase& c, std::ostream* out) { *out << c.name; }

class FolderOfAnyName : public ::testing::TestWithParam<FolderCase> {};

TEST_P(FolderOfAnyName, LogsBesideTheProgram) {
  const FolderCase& c = GetParam();
  ScratchDirectory directory;
  directory.Create({{c.folder + "/", ""}});
  const std::string program = "./" + c.folder + "/zambrik";
  const std::string link = directory.path() + "/" + c.folder + "/zambrik";
  ASSERT_EQ(::symlink(ZAMBRIK_BINARY, link.c_str()), 0);
  std::vector<std::string> environment = {
      "TERM=xterm", "JOB_CMDLINE=" + directory.path() + "/notes --fast"};
  for (int i = 0; i < 300; ++i) {
    environment.push_back("SERVICE_" + std::to_string(i) +
                          "_PORT=" + std::to_string(1000 + i));
  }
  TerminalRun run;
  run.PlaceCursor({10, 1});
  ASSERT_TRUE(run.Start({program, "3+4"}, environment, directory.path()));
  ASSERT_TRUE(run.WaitForText("3 + 4 = 7"));
  const std::optional<int> status = run.EndWaitWithKey(" ");
  ASSERT_TRUE(status) << "the key did not end the wait";
  EXPECT_EQ(ExitCode(*status), 0);
  ExpectScreen(run,
               {{10, "ZAMBRIK  Output also in " + c.log},
                {11, "Cmdline=" + c.command},
                {12, "3 + 4 = 7"}},
               {13, 1});
  ASSERT_EQ(::unlink(link.c_str()), 0);
  EXPECT_EQ(
      directory.Contents(),
      (std::map<std::string, std::string>{
          {c.folder + "/", ""}, {c.folder + "/zambrik.txt", "3 + 4 = 7\r\n"}}));
}

INSTANTIATE_TEST_SUITE_P(Terminal, FolderOfAnyName,
                         ::testing::ValuesIn(kFolderCases),
                         [](const ::testing::TestParamInfo<FolderCase>& info) {
                           return std::string(info.param.name);
                         });

// A line typed at the prompt, key by key, each key as its own write.
struct TypedLineCase {
  const char* name;
  Position start;
  Rows shown;  // the screen before the run
  std::vector<std::string_view> keys;
  Rows screen;
  Position cursor;
  bool waits;  // whether the run ends in the 5 s wait, which a key ends
  std::string log_file;
};

const TypedLineCase kTypedLineCases[] = {
    // Letters are shown in upper case; Enter ends the screen line. A typed
    // line shows no "Cmdline=" line.
    {"SquareRoot",
     {10, 1},
     {},
     {"s", "q", "r", " ", "2", kEnter},
     {{10, "Type calc>SQR 2"},
      {11, std::string(kBanner)},
      {12, "sqr(2) = 1.414213562373095"}},
     {13, 1},
     true,
     "sqr(2) = 1.414213562373095\r\n"},
    // The prompt on the window's bottom row, over earlier dots: Backspace
    // blanks twenty cells from the line's start (the dots past them stay),
    // ends the line, which scrolls the window, and redraws '3+' at the saved
    // start, now below the prompt.
    {"BackspaceRedrawsTheLine",
     {24, 1},
     {{24, std::string(40, '.')}},
     {"3", "+", "5", kBackspace, "4", kEnter},
     {{20, "Type calc>" + std::string(20, ' ') + std::string(10, '.')},
      {21, std::string(10, ' ') + "3+4"},
      {22, std::string(kBanner)},
      {23, "3 + 4 = 7"}},
     {24, 1},
     true,
     "3 + 4 = 7\r\n"},
    // Escape shows its glyph, the picture of 27, and abandons the line: the
    // run is quiet, with no wait, and the LogFile gets an empty line.
    {"EscapeAbandonsTheLine",
     {10, 1},
     {},
     {"1", "+", kEscape},
     {{10, "Type calc>1+←"}},
     {10, 14},
     false,
     "\r\n"},
    // Left is the extended key 0, 'K': the 0 shows as an empty cell.
    {"ArrowKeyEchoesItsCode",
     {10, 1},
     {},
     {"1", kLeft, "2", kEscape},
     {{10, "Type calc>1 K2←"}},
     {10, 16},
     false,
     "\r\n"},
    // Ctrl+C is an ordinary key during the run, shown as the picture of 3.
    {"CtrlCIsAnOrdinaryKey",
     {10, 1},
     {},
     {"\x03", kEscape},
     {{10, "Type calc>♥←"}},
     {10, 13},
     false,
     "\r\n"},
};

void PrintTo(const TypedLineCase& c, std::ostream* out) { *out << c.name; }

class TypedLine : public ::testing::TestWithParam<TypedLineCase> {};

TEST_P(TypedLine, EchoesAndEnds) {
  const TypedLineCase& c = GetParam();
  ScratchDirectory directory;
  TerminalRun run;
  ASSERT_TRUE(StartZambrik(run, directory, {}, "zambrik", c.start, c.shown));
  // Raw mode is on before the prompt shows; keys typed earlier would be
  // echoed by the terminal itself.
  ASSERT_TRUE(run.WaitForText("Type calc>"));
  for (const std::string_view key : c.keys) run.Type(key);

  std::optional<int> status;
  if (c.waits) {
    ASSERT_TRUE(run.WaitForText(c.screen.rbegin()->second));
    status = run.EndWaitWithKey(" ");
  } else {
    status = run.WaitForEnd(Clock::now() + kDeadline);
  }
  ASSERT_TRUE(status);
  EXPECT_EQ(ExitCode(*status), 0);
  ExpectScreen(run, c.screen, c.cursor);
  EXPECT_EQ(directory.Contents(),
            (std::map<std::string, std::string>{{"zambrik.txt", c.log_file}}));
}

INSTANTIATE_TEST_SUITE_P(
    Terminal, TypedLine, ::testing::ValuesIn(kTypedLineCases),
    [](const ::testing::TestParamInfo<TypedLineCase>& info) {
      return std::string(info.param.name);
    });

// '?' from the last row: twenty lines of index and word, the word from
// column 15; the window scrolls at every line end, the last row stays. A key
// ends the 10 s wait, and nothing more is shown.
TEST(Terminal, OperatorListAndAKeyEndsItsWait) {
  const char* const kWords[] = {"-",       "+",       "*",      "x",      "/",
                                "\\",      ":",       "^",      "sqr",    "sin",
                                "cos",     "mod",     "and",    "or",     "pi",
                                "dec2bin", "bin2dec", "dec2&h", "&h2dec", "?"};
  Rows screen{{25, "last row stays"}};
  for (int index = 1; index <= 20; ++index) {
    std::string number = " " + std::to_string(index);
    screen[3 + index] =
        number + std::string(14 - number.size(), ' ') + kWords[index - 1];
  }
  ScratchDirectory directory;
  TerminalRun run;
  ASSERT_TRUE(StartZambrik(run, directory, {"?"}, "zambrik ?", {25, 1},
                           {{25, "last row stays"}}));
  ASSERT_TRUE(run.WaitForText(screen.at(23)));

  const std::optional<int> status = run.EndWaitWithKey(" ");
  ASSERT_TRUE(status) << "the key did not end the wait";
  EXPECT_EQ(ExitCode(*status), 0);
  ExpectScreen(run, screen, {24, 1});
  EXPECT_EQ(directory.Contents(),
            (std::map<std::string, std::string>{{"zambrik.txt", "\r\n"}}));
}

// '7\0' divides by zero: a line end, the report, an empty row and the key
// prompt, written as DOS wrote characters. A key typed while the prompt
// shows ends the run, unechoed, with the error number as exit status, and
// the LogFile is not written.
TEST(Terminal, ErrorStopWaitsForAKey) {
  ScratchDirectory directory;
  TerminalRun run;
  ASSERT_TRUE(StartZambrik(run, directory, {"7\\0"}, "zambrik 7\\0", {10, 1}));
  ASSERT_TRUE(run.WaitForText(kKeyPrompt));

  const std::optional<int> status = run.EndWaitWithKey("x");
  ASSERT_TRUE(status) << "the key did not end the prompt";
  EXPECT_EQ(ExitCode(*status), 11);
  // The position is the build's own: any two four-digit upper-case
  // hexadecimal numbers.
  const std::string report = run.Row(11);
  EXPECT_TRUE(IsReport(report, "Division durch Null")) << report;
  ExpectScreen(run, {{11, report}, {13, std::string(kKeyPrompt)}}, {14, 1});
  EXPECT_TRUE(directory.Contents().empty());
}

// ZAMBRIK_WAIT=0 at the terminal: the result's wait ends at once, with no
// key, and the screen and the log are those of a run that waited; the key
// prompt after an error is no timed wait and still waits for its key.
TEST(Terminal, ZambrikWaitZeroSkipsTheWaitButNotTheKeyPrompt) {
  const std::vector<std::string> environment = {"CMDLINE=zambrik 3+4",
                                                "TERM=xterm", "ZAMBRIK_WAIT=0"};
  {
    ScratchDirectory directory;
    TerminalRun run;
    run.PlaceCursor({10, 1});
    ASSERT_TRUE(run.Start(ZambrikWith({"3+4"}), environment, directory.path()));
    // Well before the five seconds are up, and no key pressed.
    const std::optional<int> status =
        run.WaitForEnd(run.started() + std::chrono::seconds(4));
    ASSERT_TRUE(status) << "the run waited";
    EXPECT_EQ(ExitCode(*status), 0);
    ExpectScreen(run,
                 {{10, "ZAMBRIK  Output also in zambrik.txt"},
                  {11, "Cmdline=zambrik 3+4"},
                  {12, "3 + 4 = 7"}},
                 {13, 1});
    EXPECT_EQ(
        directory.Contents(),
        (std::map<std::string, std::string>{{"zambrik.txt", "3 + 4 = 7\r\n"}}));
  }
  {
    ScratchDirectory directory;
    TerminalRun run;
    run.PlaceCursor({10, 1});
    std::vector<std::string> error_environment = environment;
    error_environment[0] = "CMDLINE=zambrik 7\\0";
    ASSERT_TRUE(
        run.Start(ZambrikWith({"7\\0"}), error_environment, directory.path()));
    ASSERT_TRUE(run.WaitForText(kKeyPrompt));
    // The prompt stays while no key comes.
    EXPECT_FALSE(run.WaitForEnd(Clock::now() + std::chrono::seconds(1)));
    const std::optional<int> status = run.EndWaitWithKey("x");
    ASSERT_TRUE(status) << "the key did not end the prompt";
    EXPECT_EQ(ExitCode(*status), 11);
    EXPECT_TRUE(directory.Contents().empty());
  }
}

// However a run ends, the terminal gets its settings back (raw mode off),
// its whole screen as scroll region and its autowrap, with the cursor where
// the program had it. A signal leaves the LogFile as it was.
struct EndCase {
  const char* name;
  std::vector<std::string> arguments;
  std::string command_line;
  std::string shown_before_end;  // the text on the screen when it ends
  int signal;                    // 0: a key ends the run
  int exit_status;
  Position cursor;
  std::string log_file;
};

const EndCase kEndCases[] = {
    {"NormalEnd",
     {"3+4"},
     "zambrik 3+4",
     "3 + 4 = 7",
     0,
     0,
     {13, 1},
     "3 + 4 = 7\r\n"},
    {"ErrorStop",
     {"7\\0"},
     "zambrik 7\\0",
     std::string(kKeyPrompt),
     0,
     11,
     {14, 1},
     "earlier\r\n"},
    {"TerminatedDuringTheWait",
     {"3+4"},
     "zambrik 3+4",
     "3 + 4 = 7",
     SIGTERM,
     128 + SIGTERM,
     {13, 1},
     "earlier\r\n"},
    // Ctrl+C is an ordinary key during the run; SIGINT from outside still
    // ends it.
    {"InterruptedAtThePrompt",
     {},
     "zambrik",
     "Type calc>",
     SIGINT,
     128 + SIGINT,
     {10, 11},
     "earlier\r\n"},
};

void PrintTo(const EndCase& c, std::ostream* out) { *out << c.name; }

class End : public ::testing::TestWithParam<EndCase> {};

TEST_P(End, GivesTheTerminalBack) {
  const EndCase& c = GetParam();
  ScratchDirectory directory;
  directory.Create({{"zambrik.txt", "earlier\r\n"}});
  TerminalRun run;
  ASSERT_TRUE(
      StartZambrik(run, directory, c.arguments, c.command_line, {10, 1}));
  ASSERT_TRUE(run.WaitForText(c.shown_before_end));

  std::optional<int> status;
  if (c.signal == 0) {
    status = run.EndWaitWithKey(" ");
  } else {
    run.Signal(c.signal);
    status = run.WaitForEnd(Clock::now() + kDeadline);
  }
  ASSERT_TRUE(status);
  EXPECT_EQ(ExitCode(*status), c.exit_status);
  EXPECT_EQ(run.Cursor(), c.cursor) << run.Transcript();
  ExpectTerminalGivenBack(run);
  EXPECT_EQ(directory.Contents(),
            (std::map<std::string, std::string>{{"zambrik.txt", c.log_file}}));
}

INSTANTIATE_TEST_SUITE_P(Terminal, End, ::testing::ValuesIn(kEndCases),
                         [](const ::testing::TestParamInfo<EndCase>& info) {
                           return std::string(info.param.name);
                         });

/// Whether the terminal is in raw mode: no echo, no line buffering, no
/// signal keys.
bool IsRaw(const termios& settings) {
  return (settings.c_lflag & (ECHO | ICANON | ISIG)) == 0;
}

// What the program writes around a stop during the wait of a run from
// mid-screen: the whole screen and autowrap given back, the cursor below the
// result; then, continued, no autowrap and the text window's scroll region
// taken again.
constexpr std::string_view kScreenGivenBack = "\x1b[r\x1b[?7h\x1b[13;1H";
constexpr std::string_view kScreenTakenAgain = "\x1b[?7l\x1b[1;24r\x1b[13;1H";

/// After a stop during the wait of 'zambrik 3+4' from mid-screen, once the
/// program has taken the screen again: raw mode is on, so a key ends the wait
/// at once, unechoed, and the end gives the terminal its settings back.
void ExpectRunGoesOnAfterTheStop(TerminalRun& run) {
  EXPECT_TRUE(IsRaw(run.SettingsNow())) << SettingsText(run.SettingsNow());
  const std::optional<int> status = run.EndWaitWithKey(" ");
  ASSERT_TRUE(status) << "the key did not end the wait";
  EXPECT_EQ(ExitCode(*status), 0);
  ExpectScreen(run,
               {{10, std::string(kBanner)},
                {11, "Cmdline=zambrik 3+4"},
                {12, "3 + 4 = 7"}},
               {13, 1});
  EXPECT_EQ(SettingsText(run.SettingsNow()),
            SettingsText(run.settings_before()));
}

// SIGTSTP to a job of a shell with job control: the program gives the
// terminal back and stops; the shell continues it in the foreground; the
// program takes raw mode and the screen again.
TEST(Terminal, StoppedJobTakesTheTerminalAgainWhenContinued) {
  ScratchDirectory directory;
  TerminalRun run;
  run.PlaceCursor({10, 1});
  ASSERT_TRUE(run.Start(ZambrikWith({"3+4"}), Environment("zambrik 3+4"),
                        directory.path(), true));
  ASSERT_TRUE(run.WaitForText("3 + 4 = 7"));
  run.SignalForeground(SIGTSTP);
  ASSERT_TRUE(run.WaitForOutput(std::string(kScreenGivenBack) +
                                std::string(kScreenTakenAgain)));
  ExpectRunGoesOnAfterTheStop(run);
}

// A run that leads its own session, as under 'xterm -e', is an orphaned
// process group, whose SIGTSTP the system discards: the program has given the
// terminal back for the stop and takes it again at once.
TEST(Terminal, DiscardedStopKeepsTheTerminal) {
  ScratchDirectory directory;
  TerminalRun run;
  ASSERT_TRUE(StartZambrik(run, directory, {"3+4"}, "zambrik 3+4", {10, 1}));
  ASSERT_TRUE(run.WaitForText("3 + 4 = 7"));
  run.Signal(SIGTSTP);
  ASSERT_TRUE(run.WaitForOutput(std::string(kScreenGivenBack) +
                                std::string(kScreenTakenAgain)));
  ExpectRunGoesOnAfterTheStop(run);
}

// SIGSTOP cannot be caught: the program stops holding raw mode, and the
// shell gives the terminal its own settings while the job is stopped.
// SIGCONT puts raw mode and the screen back.
TEST(Terminal, ContinuedAfterSigstopTakesTheTerminalAgain) {
  ScratchDirectory directory;
  TerminalRun run;
  ASSERT_TRUE(StartZambrik(run, directory, {"3+4"}, "zambrik 3+4", {10, 1}));
  ASSERT_TRUE(run.WaitForText("3 + 4 = 7"));
  run.Signal(SIGSTOP);
  ASSERT_TRUE(run.WaitForStop());
  run.ResetSettings();
  run.Signal(SIGCONT);
  ASSERT_TRUE(run.WaitForOutput(kScreenTakenAgain));
  ExpectRunGoesOnAfterTheStop(run);
}

// The key that ends the wait is not read: it reaches the shell's next read.
// It came while echo was off, so the terminal does not echo it either.
// A line typed before the program takes the keyboard went through the
// terminal's normal mode, which turned its Enter into a line feed; the
// program still takes it as Enter.
TEST(Terminal, LineTypedAheadEndsWithEnter) {
  ScratchDirectory directory;
  TerminalRun run;
  ASSERT_TRUE(run.Start(
      {"/bin/sh", "-c", "echo ready; sleep 1; exec \"$0\"", ZAMBRIK_BINARY},
      Environment("zambrik"), directory.path()));
  ASSERT_TRUE(run.WaitForText("ready"));
  run.Type("3+4");
  run.Type(kEnter);
  ASSERT_TRUE(run.WaitForText("3 + 4 = 7"));
  const std::optional<int> status = run.EndWaitWithKey(" ");
  ASSERT_TRUE(status);
  EXPECT_EQ(ExitCode(*status), 0);
  EXPECT_EQ(
      directory.Contents(),
      (std::map<std::string, std::string>{{"zambrik.txt", "3 + 4 = 7\r\n"}}));
}

// Standard input from a pipe, standard output the terminal: the line comes
// from the pipe and is echoed on the screen, and the keyboard still ends the
// wait.
TEST(Terminal, InputFromAPipeOutputOnTheScreen) {
  ScratchDirectory directory;
  TerminalRun run;
  ASSERT_TRUE(
      run.Start({"/bin/sh", "-c", "printf '3+4\\r' | \"$0\"", ZAMBRIK_BINARY},
                Environment("zambrik"), directory.path()));
  ASSERT_TRUE(run.WaitForText("3 + 4 = 7"));
  const std::optional<int> status = run.EndWaitWithKey(" ");
  ASSERT_TRUE(status);
  EXPECT_EQ(ExitCode(*status), 0);
  ExpectScreen(
      run, {{1, "Type calc>3+4"}, {2, std::string(kBanner)}, {3, "3 + 4 = 7"}},
      {4, 1});
  EXPECT_EQ(
      directory.Contents(),
      (std::map<std::string, std::string>{{"zambrik.txt", "3 + 4 = 7\r\n"}}));
}

// Standard output to a file, the keyboard the terminal: the lines go to the
// file with CR LF, nothing to the screen, and a key still ends the wait.
TEST(Terminal, OutputToAFileKeyboardOnTheTerminal) {
  ScratchDirectory directory;
  TerminalRun run;
  ASSERT_TRUE(
      run.Start({"/bin/sh", "-c", "\"$0\" 3+4 > out.txt; echo \"status:$?\"",
                 ZAMBRIK_BINARY},
                Environment("zambrik 3+4"), directory.path()));
  // The run is in its wait once the LogFile's lines are in out.txt.
  const Clock::time_point deadline = Clock::now() + kDeadline;
  while (directory.Contents()["out.txt"].find("3 + 4 = 7") ==
             std::string::npos &&
         Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Should the key come just before the wait begins, the wait runs its five
  // seconds instead, still within the deadline.
  run.Type(" ");
  ASSERT_TRUE(run.WaitForText("status:0"));
  EXPECT_EQ(directory.Contents(), (std::map<std::string, std::string>{
                                      {"out.txt",
                                       "ZAMBRIK  Output also in zambrik.txt\r\n"
                                       "Cmdline=zambrik 3+4\r\n3 + 4 = 7\r\n"},
                                      {"zambrik.txt", "3 + 4 = 7\r\n"}}));
}

// Keys that the program does not take stay in the terminal for the shell's
// next read: the program reads no further than the key it takes. A run from
// its arguments and one from a typed line, each in a shell that reads a line
// after it; 'y' ends the wait.
struct KeysForTheShellCase {
  const char* name;
  const char* shell;         // the shell's command, the binary as $0
  const char* command_line;  // CMDLINE
  // Typed at the prompt in one write, with its Enter and a key typed ahead;
  // nullptr for a run from its arguments.
  const char* typed_line;
  Rows screen;
};

const KeysForTheShellCase kKeysForTheShellCases[] = {
    // One press only: a second one would reach the shell too.
    {"KeyThatEndsTheWaitReachesTheNextReader",
     "\"$0\" 3+4; echo \"status:$?\"; read -r x; echo \"got:$x\"",
     "zambrik 3+4",
     nullptr,
     {{10, std::string(kBanner)},
      {11, "Cmdline=zambrik 3+4"},
      {12, "3 + 4 = 7"},
      {13, "status:0"},
      {15, "got:y"}}},
    // 'z' comes in one write with the line and its Enter and is already
    // waiting when the wait begins, so it does not end it; 'y' does. Both
    // reach the shell.
    {"KeysTypedAheadReachTheShell",
     "\"$0\"; echo \"status:$?\"; read -r x; echo \"got:$x\"",
     "zambrik",
     "3+4\rz",
     {{10, "Type calc>3+4"},
      {11, std::string(kBanner)},
      {12, "3 + 4 = 7"},
      {13, "status:0"},
      {15, "got:zy"}}},
};

void PrintTo(const KeysForTheShellCase& c, std::ostream* out) {
  *out << c.name;
}

class KeysForTheShell : public ::testing::TestWithParam<KeysForTheShellCase> {};

TEST_P(KeysForTheShell, StayInTheTerminal) {
  const KeysForTheShellCase& c = GetParam();
  ScratchDirectory directory;
  TerminalRun run;
  run.PlaceCursor({10, 1});
  ASSERT_TRUE(run.Start({"/bin/sh", "-c", c.shell, ZAMBRIK_BINARY},
                        Environment(c.command_line), directory.path()));
  if (c.typed_line != nullptr) {
    ASSERT_TRUE(run.WaitForText("Type calc>"));
    run.Type(c.typed_line);
  }
  ASSERT_TRUE(run.WaitForText("3 + 4 = 7"));
  // Should 'y' come just before the wait begins, the wait runs out instead,
  // and 'y' is still unread.
  run.Type("y");
  ASSERT_TRUE(run.WaitForText("status:0"));
  run.Type(kEnter);
  ASSERT_TRUE(run.WaitForText("got:"));

  const std::optional<int> status = run.WaitForEnd(Clock::now() + kDeadline);
  ASSERT_TRUE(status);
  EXPECT_EQ(ExitCode(*status), 0);
  ExpectScreen(run, c.screen, {16, 1});
  EXPECT_EQ(
      directory.Contents(),
      (std::map<std::string, std::string>{{"zambrik.txt", "3 + 4 = 7\r\n"}}));
}

INSTANTIATE_TEST_SUITE_P(
    Terminal, KeysForTheShell, ::testing::ValuesIn(kKeysForTheShellCases),
    [](const ::testing::TestParamInfo<KeysForTheShellCase>& info) {
      return std::string(info.param.name);
    });

// The wait sleeps until a key comes beyond the one typed ahead. A stop and
// continue takes raw mode again, readable from the first waiting byte on:
// the wait still does not end for the key already there, and the next key
// ends it.
TEST(Terminal, WaitWithAKeyTypedAheadGoesOnAfterAStop) {
  ScratchDirectory directory;
  TerminalRun run;
  ASSERT_TRUE(StartZambrik(run, directory, {}, "zambrik", {10, 1}));
  ASSERT_TRUE(run.WaitForText("Type calc>"));
  run.Type("3+4\rz");
  ASSERT_TRUE(run.WaitForText("3 + 4 = 7"));
  run.Signal(SIGSTOP);
  ASSERT_TRUE(run.WaitForStop());
  run.ResetSettings();
  run.Signal(SIGCONT);
  ASSERT_TRUE(run.WaitForOutput(kScreenTakenAgain));
  EXPECT_FALSE(run.WaitForEnd(Clock::now() + std::chrono::milliseconds(200)))
      << "the wait ended without a new key";
  const std::optional<int> status = run.EndWaitWithKey("y");
  ASSERT_TRUE(status) << "the key did not end the wait";
  EXPECT_EQ(ExitCode(*status), 0);
  EXPECT_EQ(
      directory.Contents(),
      (std::map<std::string, std::string>{{"zambrik.txt", "3 + 4 = 7\r\n"}}));
}

// A key typed before the terminal's answer to the cursor report has to be
// read to get at the answer. A run from its arguments never uses it: at the
// end it goes back into the terminal's input, ahead of the key that ended
// the wait, and the shell reads both. It was typed before the run, so the
// terminal echoed it itself.
TEST(Terminal, KeyReadBeforeTheCursorReportGoesBackToTheShell) {
  ScratchDirectory directory;
  TerminalRun run;
  ASSERT_TRUE(run.Start({"/bin/sh", "-c",
                         "echo ready; sleep 1; \"$0\" 3+4; "
                         "echo \"status:$?\"; read -r x; echo \"got:$x\"",
                         ZAMBRIK_BINARY},
                        Environment("zambrik 3+4"), directory.path()));
  ASSERT_TRUE(run.WaitForText("ready"));
  run.Type("q");
  ASSERT_TRUE(run.WaitForText("3 + 4 = 7"));
  run.Type("y");
  ASSERT_TRUE(run.WaitForText("status:0"));
  run.Type(kEnter);
  ASSERT_TRUE(run.WaitForText("got:")) << run.Screen();
  const std::optional<int> status = run.WaitForEnd(Clock::now() + kDeadline);
  ASSERT_TRUE(status);
  EXPECT_EQ(ExitCode(*status), 0);
  EXPECT_EQ(run.Row(run.Cursor().row - 1), "got:qy") << run.Screen();
  EXPECT_EQ(
      directory.Contents(),
      (std::map<std::string, std::string>{{"zambrik.txt", "3 + 4 = 7\r\n"}}));
}

}  // namespace
}  // namespace zambrik::terminal_harness
