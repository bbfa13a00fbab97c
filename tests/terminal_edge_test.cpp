// The real zambrik binary on a terminal at the edges of a run: a screen that
// cannot be had, a terminal that goes away, a run in the background, a
// cursor answer that comes late or malformed, and the signals that end a
// process. Each case checks that the terminal is given back as it was.

#include <signal.h>
#include <termios.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gtest/gtest.h"
#include "tests/terminal_harness.h"

namespace zambrik::terminal_harness {
namespace {

constexpr std::string_view kKeyPrompt =
    "Beliebige Taste zum Fortsetzen drücken";

/// The directory every run here starts in: an old LogFile, which none of
/// these runs may touch.
const binary_run::Tree kOldLog = {{"zambrik.txt", "earlier\r\n"}};

/// The sequences that change the terminal's modes: autowrap and a scroll
/// region. A run that must leave the terminal alone writes none of them.
bool ChangesModes(const std::string& transcript) {
  return transcript.find("\\e[?7l") != std::string::npos ||
         transcript.find("\\e[1;") != std::string::npos;
}

// A screen larger than the memory can hold stops the run with error 7 before
// the terminal is taken over: no mode is changed, and the key prompt's raw
// mode is given back at the end.
TEST(TerminalEdge, ScreenThatCannotBeHadIsErrorSeven) {
#ifdef __SANITIZE_ADDRESS__
  // AddressSanitizer's shadow memory exceeds any small address-space limit;
  // its own limit on one allocation refuses the screen instead.
  const std::string limit =
      "export ASAN_OPTIONS=\"$ASAN_OPTIONS:allocator_may_return_null=1:"
      "max_allocation_size_mb=32\"; ";
#else
  const std::string limit = "ulimit -v 61440; ";
#endif
  ScratchDirectory directory;
  directory.Create(kOldLog);
  TerminalRun run;
  ASSERT_TRUE(
      run.Start({"/bin/sh", "-c",
                 "stty rows 8000 cols 8000; " + limit + "exec \"$0\" 3+4",
                 ZAMBRIK_BINARY},
                Environment("zambrik 3+4"), directory.path()));
  ASSERT_TRUE(run.WaitForText(kKeyPrompt)) << run.Screen();
  const std::optional<int> status = run.EndWaitWithKey("x");
  ASSERT_TRUE(status) << "the key did not end the prompt";
  EXPECT_EQ(ExitCode(*status), 7);
  EXPECT_NE(run.Screen().find("Speicherkapazität reicht nicht aus"),
            std::string::npos)
      << run.Screen();
  EXPECT_FALSE(ChangesModes(run.Transcript())) << run.Transcript();
  EXPECT_EQ(SettingsText(run.SettingsNow()),
            SettingsText(run.settings_before()));
  EXPECT_EQ(directory.Contents(), kOldLog);
}

// A terminal that goes away at the prompt ends the run as SIGHUP would, even
// when the session leader ignores SIGHUP and passes none on: status 129, the
// LogFile untouched.
TEST(TerminalEdge, HangUpAtThePromptEndsTheRun) {
  ScratchDirectory directory;
  directory.Create(kOldLog);
  TerminalRun run;
  ASSERT_TRUE(
      run.Start({"/bin/sh", "-c", "trap '' HUP; \"$0\"; echo $? > status.txt",
                 ZAMBRIK_BINARY},
                Environment("zambrik"), directory.path()));
  ASSERT_TRUE(run.WaitForText("Type calc>"));
  run.HangUp();
  const std::optional<int> status = run.WaitForEnd(Clock::now() + kDeadline);
  ASSERT_TRUE(status) << "the run went on after the hang-up";
  EXPECT_EQ(directory.Contents(),
            (std::map<std::string, std::string>{
                {"status.txt", "129\n"}, {"zambrik.txt", "earlier\r\n"}}));
}

// A run in the background (a job of a shell with job control, not the
// terminal's foreground group) sends nothing that changes the terminal's
// modes: neither at its start nor when it is continued there after a stop.
// Its output still shows, and a signal still ends it.
struct BackgroundCase {
  const char* name;
  const char* script;  // run by 'sh -m -c', $0 the binary
  bool stop_first;     // stopped from the foreground, then continued behind
};

const BackgroundCase kBackgroundCases[] = {
    {"StartedBehind",
     "\"$0\" 3+4 & sleep 0.3; kill -TERM $!; wait $!; echo \"status:$?\"",
     false},
    {"StoppedThenContinuedBehind",
     "\"$0\" 3+4; bg; sleep 0.3; kill -TERM %1; wait %1; echo \"status:$?\"",
     true},
};

void PrintTo(const BackgroundCase& c, std::ostream* out) { *out << c.name; }

class Background : public ::testing::TestWithParam<BackgroundCase> {};

TEST_P(Background, LeavesTheTerminalsModesAlone) {
  const BackgroundCase& c = GetParam();
  ScratchDirectory directory;
  directory.Create(kOldLog);
  TerminalRun run;
  ASSERT_TRUE(run.Start({"/bin/sh", "-m", "-c", c.script, ZAMBRIK_BINARY},
                        Environment("zambrik 3+4"), directory.path()));
  ASSERT_TRUE(run.WaitForText("3 + 4 = 7")) << run.Screen();
  std::string before_stop;
  if (c.stop_first) {
    // In the foreground it took the modes; the stop gives them back.
    ASSERT_TRUE(run.WaitForOutput("\x1b[?7l"));
    run.SignalForeground(SIGTSTP);
    ASSERT_TRUE(run.WaitForOutput("\x1b[?7h"));
    before_stop = run.Transcript();
  }
  ASSERT_TRUE(run.WaitForText("status:143")) << run.Screen();
  const std::optional<int> status = run.WaitForEnd(Clock::now() + kDeadline);
  ASSERT_TRUE(status);
  const std::string after = run.Transcript().substr(before_stop.size());
  EXPECT_FALSE(ChangesModes(after)) << after;
  EXPECT_EQ(after.find("\\e[6n"), std::string::npos) << "a cursor report";
  EXPECT_EQ(SettingsText(run.SettingsNow()),
            SettingsText(run.settings_before()));
  ExpectTerminalGivenBack(run);
  EXPECT_EQ(directory.Contents(), kOldLog);
}

INSTANTIATE_TEST_SUITE_P(
    TerminalEdge, Background, ::testing::ValuesIn(kBackgroundCases),
    [](const ::testing::TestParamInfo<BackgroundCase>& info) {
      return std::string(info.param.name);
    });

// Brought from the background to the foreground, the run takes raw mode
// and its modes only then; a signal that ends it then gives them back.
TEST(TerminalEdge, BroughtToTheForegroundTakesTheTerminalThen) {
  ScratchDirectory directory;
  directory.Create(kOldLog);
  TerminalRun run;
  ASSERT_TRUE(run.Start(
      {"/bin/sh", "-m", "-c", "\"$0\" 3+4 & sleep 0.3; fg; echo \"status:$?\"",
       ZAMBRIK_BINARY},
      Environment("zambrik 3+4"), directory.path()));
  ASSERT_TRUE(run.WaitForText("3 + 4 = 7")) << run.Screen();
  ASSERT_TRUE(run.WaitForOutput("\x1b[?7l")) << run.Transcript();
  run.SignalForeground(SIGUSR1);
  ASSERT_TRUE(run.WaitForText("status:138")) << run.Screen();
  ASSERT_TRUE(run.WaitForEnd(Clock::now() + kDeadline));
  EXPECT_EQ(SettingsText(run.SettingsNow()),
            SettingsText(run.settings_before()));
  ExpectTerminalGivenBack(run);
  EXPECT_EQ(directory.Contents(), kOldLog);
}

// An answer to the cursor request that comes late (after the program gave
// up waiting for it, as over a slow link) or names no cell is taken in as
// the answer: it neither ends the five-second wait as a key would nor
// reaches the shell's input afterwards. The key that ends the wait does.
struct AnswerCase {
  const char* name;
  const char* answer;
  int delay_milliseconds;  // after the request went out
};

const AnswerCase kAnswerCases[] = {
    {"Late", "\x1b[25;1R", 400},
    {"LateAndMalformed", "\x1b[0;0R", 400},
    {"MalformedInTime", "\x1b[;R", 0},
    {"OutOfRangeInTime", "\x1b[99999;1R", 0},
};

void PrintTo(const AnswerCase& c, std::ostream* out) { *out << c.name; }

class CursorAnswer : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(CursorAnswer, IsNeitherAKeyNorTheShells) {
  const AnswerCase& c = GetParam();
  ScratchDirectory directory;
  TerminalRun run;
  run.DropAnswers(true);
  ASSERT_TRUE(run.Start({"/bin/sh", "-c",
                         "\"$0\" 3+4; echo \"status:$?\"; read -r x; "
                         "printf %s \"$x\" > got.txt; echo got",
                         ZAMBRIK_BINARY},
                        Environment("zambrik 3+4"), directory.path()));
  ASSERT_TRUE(run.WaitForOutput("\x1b[6n"));
  run.Watch(std::chrono::milliseconds(c.delay_milliseconds));
  run.Type(c.answer);
  ASSERT_TRUE(run.WaitForText("3 + 4 = 7")) << run.Screen();
  // Still waiting: the answer ended nothing.
  run.Watch(std::chrono::milliseconds(300));
  EXPECT_EQ(run.Screen().find("status:"), std::string::npos) << run.Screen();
  run.Type("y");
  ASSERT_TRUE(run.WaitForText("status:0")) << run.Screen();
  run.Type("\r");
  ASSERT_TRUE(run.WaitForEnd(Clock::now() + kDeadline));
  EXPECT_EQ(directory.Contents(),
            (std::map<std::string, std::string>{
                {"got.txt", "y"}, {"zambrik.txt", "3 + 4 = 7\r\n"}}));
}

INSTANTIATE_TEST_SUITE_P(TerminalEdge, CursorAnswer,
                         ::testing::ValuesIn(kAnswerCases),
                         [](const ::testing::TestParamInfo<AnswerCase>& info) {
                           return std::string(info.param.name);
                         });

// With the answer in, a key of the answer's form is a key: Shift+F3
// (xterm's ESC [ 1 ; 2 R) at the prompt joins the line as the character 0
// and its scan code, shown as an empty cell and 'V'.
TEST(TerminalEdge, KeyOfTheAnswersFormIsAKeyOnceAnswered) {
  ScratchDirectory directory;
  TerminalRun run;
  ASSERT_TRUE(StartZambrik(run, directory, {}, "zambrik", {10, 1}));
  ASSERT_TRUE(run.WaitForText("Type calc>"));
  run.Type("\x1b[1;2R");
  ASSERT_TRUE(run.WaitForText("Type calc> V")) << run.Screen();
  const std::optional<int> status = run.EndWaitWithKey("\x1b");
  ASSERT_TRUE(status);
  EXPECT_EQ(ExitCode(*status), 0);
}

// Every signal that ends a process by default gives the terminal back (raw
// mode, autowrap, the scroll region, the cursor below the result) and leaves
// the LogFile as it was. Most end the run with 128 + their number; a fault's
// signal ends it as the signal itself would, so that a core dump still comes
// (none is written here: the limit of its size is 0).
struct SignalCase {
  const char* name;
  int signal;
  int exit_code;  // as ExitCode gives it: minus the signal for a death by it
};

const SignalCase kSignalCases[] = {
    {"Usr1", SIGUSR1, 128 + SIGUSR1},
    {"Usr2", SIGUSR2, 128 + SIGUSR2},
    {"Alrm", SIGALRM, 128 + SIGALRM},
    {"Vtalrm", SIGVTALRM, 128 + SIGVTALRM},
    {"Prof", SIGPROF, 128 + SIGPROF},
    {"Xcpu", SIGXCPU, 128 + SIGXCPU},
    {"Xfsz", SIGXFSZ, 128 + SIGXFSZ},
    {"Io", SIGIO, 128 + SIGIO},
    {"RealTime", SIGRTMIN + 3, 128 + SIGRTMIN + 3},
    {"Segv", SIGSEGV, -SIGSEGV},
    {"Bus", SIGBUS, -SIGBUS},
    {"Fpe", SIGFPE, -SIGFPE},
    {"Ill", SIGILL, -SIGILL},
    {"Abrt", SIGABRT, -SIGABRT},
};

void PrintTo(const SignalCase& c, std::ostream* out) { *out << c.name; }

class EndSignal : public ::testing::TestWithParam<SignalCase> {};

TEST_P(EndSignal, GivesTheTerminalBack) {
  const SignalCase& c = GetParam();
  ScratchDirectory directory;
  directory.Create(kOldLog);
  TerminalRun run;
  run.PlaceCursor({10, 1});
  ASSERT_TRUE(run.Start(
      {"/bin/sh", "-c", "ulimit -c 0; exec \"$0\" 3+4", ZAMBRIK_BINARY},
      Environment("zambrik 3+4"), directory.path()));
  ASSERT_TRUE(run.WaitForText("3 + 4 = 7"));
  run.Signal(c.signal);
  const std::optional<int> status = run.WaitForEnd(Clock::now() + kDeadline);
  ASSERT_TRUE(status);
  EXPECT_EQ(ExitCode(*status), c.exit_code);
  EXPECT_EQ(run.Cursor(), (Position{13, 1})) << run.Transcript();
  ExpectTerminalGivenBack(run);
  EXPECT_EQ(directory.Contents(), kOldLog);
}

INSTANTIATE_TEST_SUITE_P(TerminalEdge, EndSignal,
                         ::testing::ValuesIn(kSignalCases),
                         [](const ::testing::TestParamInfo<SignalCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace zambrik::terminal_harness
