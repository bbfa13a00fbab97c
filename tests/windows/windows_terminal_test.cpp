// zambrik.exe, the Windows build, on the console: under Wine in a
// pseudo-terminal read by libvterm. Wine draws its console on the terminal
// it runs in and turns the terminal's key sequences into key records, so
// the screens and keys of a run can be checked as on POSIX.
//
// What Wine's console does not do as Windows does:
// - It takes the terminal's cursor to be at the top left when it starts, and
//   asks no cursor report: every run starts on a blank screen with the
//   cursor there.
// - It takes the terminal into raw mode a few milliseconds after the start;
//   keys typed before would be echoed by the terminal. The tests type only
//   once raw mode is on.
// - It moves the terminal's cursor to the next row only with the next
//   output, so the cursor is checked only where the program puts it on a
//   row it writes.
// - Ctrl+C, Ctrl+Z and Ctrl+\ stay the terminal's signal keys, and the bell
//   does not reach the terminal; neither is checked here.

#include <termios.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "tests/terminal_harness.h"

namespace zambrik::terminal_harness {
namespace {

const std::string kWindowsBuild = ZAMBRIK_WINDOWS_BUILD;

constexpr std::string_view kEscape = "\x1b";
constexpr std::string_view kLeft = "\x1b[D";
constexpr std::string_view kF1 = "\x1bOP";
constexpr std::string_view kCtrlUp = "\x1b[1;5A";
constexpr std::string_view kAltQ =
    "\x1b"
    "q";
constexpr std::string_view kShiftTab = "\x1b[Z";
constexpr std::string_view kCtrlLeft = "\x1b[1;5D";
constexpr std::string_view kF12 = "\x1b[24~";

std::string WindowsPath(const std::string& path) {
  std::string out = "Z:" + path;
  for (char& c : out) {
    if (c == '/') c = '\\';
  }
  return out;
}

/// Starts zambrik.exe under Wine through the launcher, with `command_line`
/// as its whole command line, on a blank screen with the cursor at the top.
::testing::AssertionResult StartWindowsZambrik(
    TerminalRun& run, const ScratchDirectory& directory,
    const std::string& command_line) {
  run.PlaceCursor({1, 1});
  const char* wine = std::getenv("ZAMBRIK_WINE");
  std::vector<std::string> environment = {
      "WINEPREFIX=" + kWindowsBuild + "/wine-prefix", "WINEDEBUG=-all",
      "WINEDLLOVERRIDES=mscoree,mshtml=;winemenubuilder.exe=d", "TERM=xterm",
      // The terminal's characters are UTF-8.
      "LANG=C.UTF-8", "PATH=/usr/bin:/bin"};
  if (const char* home = std::getenv("HOME")) {
    environment.push_back(std::string("HOME=") + home);
  }
  return run.Start({wine != nullptr ? wine : "/usr/lib/wine/wine64",
                    kWindowsBuild + "/tests/windows/zambrik-launch.exe",
                    WindowsPath(kWindowsBuild + "/zambrik.exe"), command_line},
                   environment, directory.path());
}

/// Waits until Wine's console has taken the terminal into raw mode.
::testing::AssertionResult WaitForRawMode(TerminalRun& run) {
  const Clock::time_point deadline = Clock::now() + kDeadline;
  while ((run.SettingsNow().c_lflag & ICANON) != 0) {
    if (Clock::now() >= deadline) {
      return ::testing::AssertionFailure() << "the terminal stays in line mode";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return ::testing::AssertionSuccess();
}

TEST(WindowsTerminal, ResultScreenThenAKeyEndsTheWait) {
  ScratchDirectory directory;
  TerminalRun run;
  ASSERT_TRUE(StartWindowsZambrik(run, directory, "zambrik 3+4"));
  ASSERT_TRUE(run.WaitForText("3 + 4 = 7"));
  EXPECT_EQ(run.Screen(), ScreenText(Rows{
                              {1, "ZAMBRIK  Output also in zambrik.txt"},
                              {2, "Cmdline=zambrik 3+4"},
                              {3, "3 + 4 = 7"},
                          }));
  ASSERT_TRUE(WaitForRawMode(run));
  const std::optional<int> status = run.EndWaitWithKey("x");
  ASSERT_TRUE(status.has_value()) << "the key did not end the wait";
  EXPECT_EQ(ExitCode(*status), 0);
  EXPECT_EQ(
      directory.Contents(),
      (std::map<std::string, std::string>{{"zambrik.txt", "3 + 4 = 7\r\n"}}));
}

TEST(WindowsTerminal, PromptTakesATypedCommand) {
  ScratchDirectory directory;
  TerminalRun run;
  ASSERT_TRUE(StartWindowsZambrik(run, directory, "zambrik"));
  ASSERT_TRUE(run.WaitForText("Type calc>"));
  ASSERT_TRUE(WaitForRawMode(run));
  for (const char* key : {"2", "^", "1", "0"}) run.Type(key);
  ASSERT_TRUE(run.WaitForText("Type calc>2^10"));
  run.Type("\r");
  ASSERT_TRUE(run.WaitForText("2 ^ 10 = 1024"));
  EXPECT_EQ(run.Screen(), ScreenText(Rows{
                              {1, "Type calc>2^10"},
                              {2, "ZAMBRIK  Output also in zambrik.txt"},
                              {3, "2 ^ 10 = 1024"},
                          }));
  const std::optional<int> status = run.EndWaitWithKey(kEscape);
  ASSERT_TRUE(status.has_value()) << "the key did not end the wait";
  EXPECT_EQ(ExitCode(*status), 0);
  EXPECT_EQ(directory.Contents(), (std::map<std::string, std::string>{
                                      {"zambrik.txt", "2 ^ 10 = 1024\r\n"}}));
}

// Extended keys reach the line editor as the PC gives them, the character 0
// and the scan code, each shown as an empty cell and the code's picture:
// Left 'K', F1 ';', Alt+Q 0x10, Shift+Tab 0x0F, Ctrl+Left 's' (upper-cased
// as every typed key is), F12 0x86; the key poll drops Ctrl+Up. Escape ends
// the line.
TEST(WindowsTerminal, ExtendedKeysAtThePrompt) {
  ScratchDirectory directory;
  TerminalRun run;
  ASSERT_TRUE(StartWindowsZambrik(run, directory, "zambrik"));
  ASSERT_TRUE(run.WaitForText("Type calc>"));
  ASSERT_TRUE(WaitForRawMode(run));
  for (const std::string_view key :
       {std::string_view("1"), kLeft, kF1, kCtrlUp, kAltQ, kShiftTab, kCtrlLeft,
        kF12, std::string_view("2")}) {
    run.Type(key);
  }
  ASSERT_TRUE(run.WaitForText("Type calc>1 K ; \u25BA \u263C S \u00E52"));
  run.Type(kEscape);
  const std::optional<int> status = run.WaitForEnd(Clock::now() + kDeadline);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(ExitCode(*status), 0);
  EXPECT_EQ(run.Row(1), "Type calc>1 K ; \u25BA \u263C S \u00E52\u2190");
  EXPECT_EQ(directory.Contents(),
            (std::map<std::string, std::string>{{"zambrik.txt", "\r\n"}}));
}

TEST(WindowsTerminal, ErrorReportWaitsForAKey) {
  ScratchDirectory directory;
  TerminalRun run;
  ASSERT_TRUE(StartWindowsZambrik(run, directory, "zambrik 7\\0"));
  ASSERT_TRUE(run.WaitForText("Beliebige Taste zum Fortsetzen dr\u00fccken"));
  EXPECT_EQ(run.Row(1), "");
  EXPECT_TRUE(IsReport(run.Row(2), "Division durch Null")) << run.Screen();
  ASSERT_TRUE(WaitForRawMode(run));
  const std::optional<int> status = run.EndWaitWithKey(kF1);
  ASSERT_TRUE(status.has_value()) << "the key did not end the key prompt";
  EXPECT_EQ(ExitCode(*status), 11);
  EXPECT_EQ(directory.Contents(), (std::map<std::string, std::string>{}));
}

}  // namespace
}  // namespace zambrik::terminal_harness
