// The real zambrik binary on a terminal at the edges of a run: a screen that
// cannot be had, a terminal that goes away, a run in the background, a
// cursor answer that comes late or malformed, and the signals that end a
// process. Each case checks that the terminal is given back as it was.

#include <signal.h>
#include <termios.h>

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
  GTEST_SKIP() << "AddressSanitizer's shadow memory exceeds any small limit";
#endif
  ScratchDirectory directory;
  directory.Create({{"zambrik.txt", "earlier\r\n"}});
  TerminalRun run;
  ASSERT_TRUE(run.Start({"/bin/sh", "-c",
                         "stty rows 8000 cols 8000; ulimit -v 61440; "
                         "exec \"$0\" 3+4",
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
  EXPECT_EQ(
      directory.Contents(),
      (std::map<std::string, std::string>{{"zambrik.txt", "earlier\r\n"}}));
}

// A terminal that goes away at the prompt ends the run as SIGHUP would, even
// when the session leader ignores SIGHUP and passes none on: status 129, the
// LogFile untouched.
TEST(TerminalEdge, HangUpAtThePromptEndsTheRun) {
  ScratchDirectory directory;
  directory.Create({{"zambrik.txt", "earlier\r\n"}});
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

}  // namespace
}  // namespace zambrik::terminal_harness
