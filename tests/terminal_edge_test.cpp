// The real zambrik binary on a terminal at the edges of a run: a screen that
// cannot be had, a terminal that goes away, a run in the background, a
// cursor answer that comes late or malformed, and the signals that end a
// process or that its parent left ignored. Each case checks that the
// terminal is given back as it was.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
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

/// While one lives, the processes that the test's children leave behind when
/// they end become the test's own children, so that the test can wait for
/// them and learn how they ended; the test kills those still running at its
/// end.
class OrphansAdopted {
 public:
  OrphansAdopted() { ::prctl(PR_SET_CHILD_SUBREAPER, 1); }
  ~OrphansAdopted() {
    for (const pid_t pid : adopted_) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
  }
  OrphansAdopted(const OrphansAdopted&) = delete;
  OrphansAdopted& operator=(const OrphansAdopted&) = delete;

  /// Waits until `pid`, a process below the test, has ended; its wait
  /// status, or nothing when it still runs at `deadline` (it is killed at
  /// the end then).
  std::optional<int> WaitForEnd(pid_t pid, Clock::time_point deadline) {
    for (;;) {
      int status = 0;
      if (::waitpid(pid, &status, WNOHANG) == pid) return status;
      if (Clock::now() >= deadline) {
        adopted_.push_back(pid);
        return std::nullopt;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

 private:
  std::vector<pid_t> adopted_;
};

/// Waits until the file `name` in `directory` holds a line; the number on
/// it, or -1 when none came by the deadline.
pid_t WaitForNumberIn(const ScratchDirectory& directory,
                      const std::string& name) {
  const Clock::time_point deadline = Clock::now() + kDeadline;
  while (Clock::now() < deadline) {
    const std::string text = directory.Contents()[name];
    if (!text.empty() && text.back() == '\n') return std::stoi(text);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return -1;
}

/// The sequences that change the terminal's modes: autowrap and a scroll
/// region. A run that must leave the terminal alone writes none of them.
bool ChangesModes(const std::string& transcript) {
  return transcript.find("\\e[?7l") != std::string::npos ||
         transcript.find("\\e[1;") != std::string::npos;
}

// A terminal that reports the largest size there is (65535 x 65535) is
// worked with at the size the screen model holds, in the memory of what is
// written on it: the run shows its lines and writes its log within 64 MB of
// address space.
TEST(TerminalEdge, HugeReportedSizeRunsInLittleMemory) {
#ifdef __SANITIZE_ADDRESS__
  // AddressSanitizer's shadow memory exceeds any small address-space limit;
  // its own limit on one allocation stands in for it.
  const std::string limit =
      "export ASAN_OPTIONS=\"$ASAN_OPTIONS:max_allocation_size_mb=32\"; ";
#else
  const std::string limit = "ulimit -v 65536; ";
#endif
  ScratchDirectory directory;
  directory.Create(kOldLog);
  TerminalRun run;
  ASSERT_TRUE(run.Start({"/bin/sh", "-c",
                         "stty rows 65535 cols 65535; " + limit +
                             "\"$0\" 3+4; echo \"status:$?\"",
                         ZAMBRIK_BINARY},
                        Environment("zambrik 3+4"), directory.path()));
  ASSERT_TRUE(run.WaitForOutput("3 + 4 = 7")) << run.Transcript();
  run.Watch(std::chrono::milliseconds(100));
  run.Type("x");
  ASSERT_TRUE(run.WaitForOutput("status:0")) << run.Transcript();
  ASSERT_TRUE(run.WaitForEnd(Clock::now() + kDeadline));
  EXPECT_EQ(
      directory.Contents(),
      (std::map<std::string, std::string>{{"zambrik.txt", "3 + 4 = 7\r\n"}}));
}

// A stack limit of 16 KB (soft and hard) still gives a run the room it
// needs: it shows its lines and writes its log.
TEST(TerminalEdge, SmallStackLimitRuns) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "AddressSanitizer's own start needs more stack";
#endif
  ScratchDirectory directory;
  directory.Create(kOldLog);
  TerminalRun run;
  ASSERT_TRUE(run.Start(
      {"/bin/sh", "-c", "ulimit -s 16; \"$0\" 3+4; echo \"status:$?\"",
       ZAMBRIK_BINARY},
      Environment("zambrik 3+4"), directory.path()));
  ASSERT_TRUE(run.WaitForText("3 + 4 = 7")) << run.Screen();
  run.Type("x");
  ASSERT_TRUE(run.WaitForText("status:0")) << run.Screen();
  ASSERT_TRUE(run.WaitForEnd(Clock::now() + kDeadline));
  EXPECT_EQ(
      directory.Contents(),
      (std::map<std::string, std::string>{{"zambrik.txt", "3 + 4 = 7\r\n"}}));
  ExpectTerminalGivenBack(run);
}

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

// A run at the prompt in the background waits to come to the foreground.
// When the terminal goes away meanwhile, no SIGHUP reaches it: the kernel
// sends it to the session's leader (the shell, which then ends) and to the
// foreground group, not to a background job that is not stopped. The run
// still ends as a hang-up would, with 129, as soon as it wakes.
struct GoneBehindCase {
  const char* name;
  const char* script;  // run by 'sh -m -c', $0 the binary; writes pid.txt
  bool stop_first;     // stopped from the foreground at the prompt first
};

const GoneBehindCase kGoneBehindCases[] = {
    {"StartedBehind", "\"$0\" & echo $! > pid.txt; wait", false},
    {"StoppedThenContinuedBehind", "\"$0\"; bg; jobs -p > pid.txt; wait", true},
};

void PrintTo(const GoneBehindCase& c, std::ostream* out) { *out << c.name; }

class TerminalGoneBehind : public ::testing::TestWithParam<GoneBehindCase> {};

TEST_P(TerminalGoneBehind, EndsThePromptAsAHangUp) {
  const GoneBehindCase& c = GetParam();
  ScratchDirectory directory;
  directory.Create(kOldLog);
  OrphansAdopted orphans;
  TerminalRun run;
  ASSERT_TRUE(run.Start({"/bin/sh", "-m", "-c", c.script, ZAMBRIK_BINARY},
                        Environment("zambrik"), directory.path()));
  ASSERT_TRUE(run.WaitForText("Type calc>"));
  if (c.stop_first) {
    ASSERT_TRUE(run.WaitForOutput("\x1b[?7l"));
    run.SignalForeground(SIGTSTP);
  }
  const pid_t pid = WaitForNumberIn(directory, "pid.txt");
  ASSERT_GT(pid, 0) << run.Screen();
  // Well in the background, waiting at the prompt.
  run.Watch(std::chrono::milliseconds(300));
  run.HangUp();
  const std::optional<int> status =
      orphans.WaitForEnd(pid, Clock::now() + kDeadline);
  ASSERT_TRUE(status) << "the run outlived its terminal";
  EXPECT_EQ(ExitCode(*status), 128 + SIGHUP);
  binary_run::Tree contents = directory.Contents();
  contents.erase("pid.txt");
  EXPECT_EQ(contents, kOldLog);
}

INSTANTIATE_TEST_SUITE_P(
    TerminalEdge, TerminalGoneBehind, ::testing::ValuesIn(kGoneBehindCases),
    [](const ::testing::TestParamInfo<GoneBehindCase>& info) {
      return std::string(info.param.name);
    });

// A run stopped during its wait and continued in the background waits its
// full time: a key typed to the shell, which owns the terminal then, does
// not end it, and reaches the shell whole.
TEST(TerminalEdge, BackgroundWaitTakesItsFullTime) {
  ScratchDirectory directory;
  TerminalRun run;
  run.PlaceCursor({10, 1});
  ASSERT_TRUE(run.Start({"/bin/sh", "-m", "-c",
                         "\"$0\" 3+4; bg; read -r x; echo \"key:$x\"; "
                         "wait %1; echo \"status:$?\"",
                         ZAMBRIK_BINARY},
                        Environment("zambrik 3+4"), directory.path()));
  ASSERT_TRUE(run.WaitForText("3 + 4 = 7"));
  const Clock::time_point shown = Clock::now();
  ASSERT_TRUE(run.WaitForOutput("\x1b[?7l"));
  run.SignalForeground(SIGTSTP);
  ASSERT_TRUE(run.WaitForOutput("\x1b[?7h"));
  run.Watch(std::chrono::milliseconds(300));
  run.Type("y\r");
  ASSERT_TRUE(run.WaitForText("key:y")) << run.Screen();
  ASSERT_TRUE(run.WaitForText("status:0")) << run.Screen();
  // The wait lasts 4.99 s from just before the result showed; a key that
  // ended it would have ended it about half a second after.
  const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
      Clock::now() - shown);
  EXPECT_GE(waited.count(), 4000) << run.Screen();
  ASSERT_TRUE(run.WaitForEnd(Clock::now() + kDeadline));
  EXPECT_EQ(
      directory.Contents(),
      (std::map<std::string, std::string>{{"zambrik.txt", "3 + 4 = 7\r\n"}}));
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

// A run stopped where it cannot see it (SIGSTOP), whose shell then set the
// terminal's modes its own way and continued it in the background, leaves
// those modes as the shell set them when it ends there; it still writes its
// log.
TEST(TerminalEdge, BackgroundEndLeavesTheShellsModes) {
  ScratchDirectory directory;
  TerminalRun run;
  ASSERT_TRUE(run.Start({"/bin/sh", "-m", "-c",
                         "\"$0\" 3+4; stty -icanon -echo; bg; wait %1; "
                         "echo \"status:$?\"",
                         ZAMBRIK_BINARY},
                        Environment("zambrik 3+4"), directory.path()));
  ASSERT_TRUE(run.WaitForText("3 + 4 = 7"));
  ASSERT_TRUE(run.WaitForOutput("\x1b[?7l"));
  run.SignalForeground(SIGSTOP);
  ASSERT_TRUE(run.WaitForText("status:0")) << run.Screen();
  ASSERT_TRUE(run.WaitForEnd(Clock::now() + kDeadline));
  const termios now = run.SettingsNow();
  EXPECT_EQ(now.c_lflag & (ICANON | ECHO), 0u) << SettingsText(now);
  EXPECT_EQ(
      directory.Contents(),
      (std::map<std::string, std::string>{{"zambrik.txt", "3 + 4 = 7\r\n"}}));
}

// A run whose standard output is another session's terminal asks that
// terminal nothing (no cursor request, whose answer would reach another's
// shell) and changes none of its modes; its lines still show there.
TEST(TerminalEdge, AnotherSessionsTerminalIsAskedNothing) {
  const int other = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::grantpt(other), 0);
  ASSERT_EQ(::unlockpt(other), 0);
  const std::string other_name = ::ptsname(other);
  const int other_side = ::open(other_name.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(other_side, 0);
  termios before{};
  ASSERT_EQ(::tcgetattr(other_side, &before), 0);
  ScratchDirectory directory;
  TerminalRun run;
  ASSERT_TRUE(run.Start(
      {"/bin/sh", "-c", "\"$0\" 3+4 > \"$1\"", ZAMBRIK_BINARY, other_name},
      Environment("zambrik 3+4"), directory.path()));
  std::string shown;
  const Clock::time_point deadline = Clock::now() + kDeadline;
  while (shown.find("3 + 4 = 7") == std::string::npos &&
         Clock::now() < deadline) {
    pollfd entry{other, POLLIN, 0};
    if (::poll(&entry, 1, 50) == 1) {
      char bytes[512];
      const ssize_t got = ::read(other, bytes, sizeof bytes);
      if (got > 0) shown.append(bytes, static_cast<std::size_t>(got));
    }
    run.Watch(std::chrono::milliseconds(1));
  }
  EXPECT_NE(shown.find("3 + 4 = 7"), std::string::npos) << shown;
  run.Type("x");
  ASSERT_TRUE(run.WaitForEnd(Clock::now() + kDeadline));
  for (;;) {
    pollfd entry{other, POLLIN, 0};
    char bytes[512];
    if (::poll(&entry, 1, 0) != 1) break;
    const ssize_t got = ::read(other, bytes, sizeof bytes);
    if (got <= 0) break;
    shown.append(bytes, static_cast<std::size_t>(got));
  }
  EXPECT_EQ(shown.find("\x1b[6n"), std::string::npos) << "a cursor request";
  EXPECT_EQ(shown.find("\x1b[?7l"), std::string::npos) << "autowrap off";
  EXPECT_EQ(shown.find("\x1b[1;"), std::string::npos) << "a scroll region";
  EXPECT_EQ(run.Transcript().find("\\e[6n"), std::string::npos);
  termios after{};
  ASSERT_EQ(::tcgetattr(other_side, &after), 0);
  EXPECT_EQ(SettingsText(after), SettingsText(before));
  ::close(other_side);
  ::close(other);
}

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
// up waiting for it, as over a slow link), names no cell, or has another
// form (any number of digits, the 8-bit CSI, DEC's '?', cut off by the end of
// what the terminal sent) is taken in as the answer: it neither ends the
// five-second wait as a key would nor reaches the shell's input afterwards.
// The key that ends the wait does. An answer in time that names a cell puts
// the banner there.
struct AnswerCase {
  const char* name;
  std::string answer;
  int delay_milliseconds;  // after the request went out
  int banner_row;          // 0: not looked at
};

const AnswerCase kAnswerCases[] = {
    {"Late", "\x1b[25;1R", 400, 0},
    {"LateAndMalformed", "\x1b[0;0R", 400, 0},
    {"MalformedInTime", "\x1b[;R", 0, 0},
    {"OutOfRangeInTime", "\x1b[99999;1R", 0, 0},
    {"TwentyDigitsInTime", "\x1b[99999999999999999999;1R", 0, 0},
    {"ThreeHundredDigitsInTime", "\x1b[" + std::string(300, '9') + ";1R", 0, 0},
    {"ThreeHundredDigitsLate", "\x1b[" + std::string(300, '9') + ";1R", 400, 0},
    // Longer than the terminal's input buffer and the program's.
    {"FiveThousandDigitsInTime", "\x1b[" + std::string(5000, '9') + ";1R", 0,
     0},
    {"FiveThousandDigitsLate", "\x1b[" + std::string(5000, '9') + ";1R", 400,
     0},
    {"EightBitInTime",
     "\x9b"
     "10;1R",
     0, 10},
    {"EightBitAsUtf8InTime",
     "\xc2\x9b"
     "10;1R",
     0, 10},
    {"EightBitLate",
     "\x9b"
     "25;1R",
     400, 0},
    {"PrivateMarkerInTime", "\x1b[?10;1;1R", 0, 10},
    {"PrivateMarkerLate", "\x1b[?25;1R", 400, 0},
    {"CutOffInTime", "\x1b[25;", 0, 0},
    {"CutOffLate", "\x1b[25;", 400, 0},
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
  if (c.banner_row != 0) {
    EXPECT_EQ(run.Row(c.banner_row), "ZAMBRIK  Output also in zambrik.txt")
        << run.Screen();
  }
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
    // From outside; a write to a closed pipe is the write's error instead.
    {"Pipe", SIGPIPE, 128 + SIGPIPE},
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

// A signal that the run's parent left ignored (nohup, trap '' INT) stays
// ignored: it ends nothing. A signal the run takes still gives the terminal
// back and leaves the LogFile as it was.
struct IgnoredCase {
  const char* name;
  int ignored;
  int taken;
};

const IgnoredCase kIgnoredCases[] = {
    {"Hup", SIGHUP, SIGTERM},
    {"Int", SIGINT, SIGTERM},
    {"Quit", SIGQUIT, SIGTERM},
    {"Term", SIGTERM, SIGINT},
};

void PrintTo(const IgnoredCase& c, std::ostream* out) { *out << c.name; }

class IgnoredSignal : public ::testing::TestWithParam<IgnoredCase> {};

TEST_P(IgnoredSignal, StaysIgnored) {
  const IgnoredCase& c = GetParam();
  ScratchDirectory directory;
  directory.Create(kOldLog);
  TerminalRun run;
  run.PlaceCursor({10, 1});
  ASSERT_TRUE(
      run.Start({"/bin/sh", "-c",
                 "trap '' " + std::to_string(c.ignored) + "; exec \"$0\" 3+4",
                 ZAMBRIK_BINARY},
                Environment("zambrik 3+4"), directory.path()));
  ASSERT_TRUE(run.WaitForText("3 + 4 = 7"));
  run.Signal(c.ignored);
  ASSERT_FALSE(run.WaitForEnd(Clock::now() + std::chrono::milliseconds(300)))
      << "the ignored signal ended the run";
  run.Signal(c.taken);
  const std::optional<int> status = run.WaitForEnd(Clock::now() + kDeadline);
  ASSERT_TRUE(status);
  EXPECT_EQ(ExitCode(*status), 128 + c.taken);
  EXPECT_EQ(run.Cursor(), (Position{13, 1})) << run.Transcript();
  ExpectTerminalGivenBack(run);
  EXPECT_EQ(directory.Contents(), kOldLog);
}

INSTANTIATE_TEST_SUITE_P(TerminalEdge, IgnoredSignal,
                         ::testing::ValuesIn(kIgnoredCases),
                         [](const ::testing::TestParamInfo<IgnoredCase>& info) {
                           return std::string(info.param.name);
                         });

// 'nohup zambrik 3+4' in a terminal that hangs up during the wait: the
// hang-up that nohup ignores ends nothing, the wait runs out and the run
// writes its LogFile and ends with 0. Its output went to nohup.out.
TEST(TerminalEdge, NohupRunWritesItsLogAfterAHangUp) {
  ScratchDirectory directory;
  directory.Create(kOldLog);
  OrphansAdopted orphans;
  TerminalRun run;
  ASSERT_TRUE(
      run.Start({"/bin/sh", "-c", "nohup \"$0\" 3+4 & echo $! > pid.txt; wait",
                 ZAMBRIK_BINARY},
                Environment("zambrik 3+4"), directory.path()));
  const pid_t pid = WaitForNumberIn(directory, "pid.txt");
  ASSERT_GT(pid, 0) << run.Screen();
  const Clock::time_point deadline = Clock::now() + kDeadline;
  while (directory.Contents()["nohup.out"].find("3 + 4 = 7") ==
             std::string::npos &&
         Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  run.HangUp();
  const std::optional<int> status =
      orphans.WaitForEnd(pid, Clock::now() + kDeadline);
  ASSERT_TRUE(status) << "the run went on past its wait";
  EXPECT_EQ(ExitCode(*status), 0);
  binary_run::Tree contents = directory.Contents();
  contents.erase("pid.txt");
  EXPECT_EQ(contents,
            (binary_run::Tree{{"nohup.out",
                               "ZAMBRIK  Output also in zambrik.txt\r\n"
                               "Cmdline=zambrik 3+4\r\n3 + 4 = 7\r\n"},
                              {"zambrik.txt", "3 + 4 = 7\r\n"}}));
}

}  // namespace
}  // namespace zambrik::terminal_harness
