#pragma once

// What the terminal tests and the terminal benchmark share: a run of a
// program on a pseudo-terminal of 25 x 80 read by libvterm, the emulator
// that answers the program's cursor position report; the screen as text, a
// scratch directory, and the checks of a run of the real binary.

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "gtest/gtest.h"
#include "tests/binary_run.h"

struct VTerm;
struct VTermScreen;

namespace zambrik::terminal_harness {

/// The clock of every deadline and time stamp.
using Clock = std::chrono::steady_clock;

/// The rows of the pseudo-terminal and of the emulator's screen.
constexpr int kRows = 25;
/// The columns of the pseudo-terminal and of the emulator's screen.
constexpr int kColumns = 80;

/// How long a case waits for a text on the screen, for the end of a run or
/// for its last output. A working run needs milliseconds; only a fault, or a
/// very slow machine, comes near it.
constexpr auto kDeadline = std::chrono::seconds(10);

/// A cell of the screen, from 1.
struct Position {
  int row;
  int column;
  bool operator==(const Position& other) const {
    return row == other.row && column == other.column;
  }
};

/// Writes `position` as "(row, column)".
std::ostream& operator<<(std::ostream& out, const Position& position);

/// Rows by number (from 1); a row not named is blank.
using Rows = std::map<int, std::string>;

/// The screen as the tests compare it: one line per row, "NN|" and the row's
/// text without its trailing blanks, so a mismatch shows as a diff of rows.
std::string ScreenText(const std::vector<std::string>& rows);
/// The screen of `rows`, the rows not named blank, as ScreenText gives it.
std::string ScreenText(const Rows& rows);

/// The bytes with ESC as "\e" and other control bytes in hexadecimal, for
/// failure messages.
std::string Escaped(std::string_view bytes);

/// The settings of a terminal as one text, so that two can be compared with
/// a readable difference.
std::string SettingsText(const termios& settings);

/// The exit status of a process that ended, or minus the number of the
/// signal that killed it.
int ExitCode(int wait_status);

/// Whether `row` is the report of `message`: the message, the line, the
/// module and a position of two four-digit upper-case hexadecimal numbers.
bool IsReport(const std::string& row, const std::string& message);

/// A fresh directory, removed with everything in it at the end.
using binary_run::ScratchDirectory;

/// One run of a program on a pseudo-terminal whose other side the emulator
/// reads. What the program writes goes to the emulator, and what the
/// emulator answers (the cursor position report) goes back to the program,
/// as between a real terminal and the program.
class TerminalRun {
 public:
  TerminalRun();
  ~TerminalRun();
  TerminalRun(const TerminalRun&) = delete;
  TerminalRun& operator=(const TerminalRun&) = delete;

  /// Writes bytes to the emulator itself, as earlier output would have:
  /// text before the run, probes after it.
  void Feed(std::string_view bytes);

  /// Shows `text` from column 1 of `row` (from 1).
  void Show(int row, std::string_view text);

  /// Puts the emulator's cursor at `row`, `column` (from 1).
  void PlaceCursor(Position position);

  /// Starts `arguments[0]` with the rest as its arguments, `environment` as
  /// its whole environment and `directory` as its current directory, in a
  /// session of its own with the pseudo-terminal as its controlling terminal
  /// and as its standard input, output and error; with `as_job`, as a job of
  /// a shell with job control in that session.
  ::testing::AssertionResult Start(const std::vector<std::string>& arguments,
                                   const std::vector<std::string>& environment,
                                   const std::string& directory,
                                   bool as_job = false);

  /// When Start forked the process, its arguments and the terminal ready.
  Clock::time_point started() const { return started_; }

  /// Sends the bytes of one key, as the terminal does when it is pressed.
  void Type(std::string_view key);

  /// Sends a signal to the started process.
  void Signal(int signal);

  /// Whether the emulator's answers (the cursor position report) are
  /// dropped instead of passed back, so that a case can answer late, or
  /// wrongly, itself.
  void DropAnswers(bool drop) { drop_answers_ = drop; }

  /// Closes the terminal's other side, as when a terminal window is closed:
  /// the terminal hangs up. Nothing more is read or typed afterwards.
  void HangUp();

  /// Sends a signal to the terminal's foreground process group, as the
  /// terminal's own signal keys do.
  void SignalForeground(int signal);

  /// Waits until some row of the screen holds `text`.
  ::testing::AssertionResult WaitForText(std::string_view text);

  /// Waits until what the program wrote holds `bytes`.
  ::testing::AssertionResult WaitForOutput(std::string_view bytes);

  /// Passes what the program writes on to the emulator for `span`, and the
  /// emulator's answers back, as a terminal does all along.
  void Watch(Clock::duration span);

  /// Waits until the started process has stopped.
  bool WaitForStop();

  /// Gives the terminal the settings it had before the run, as a shell does
  /// when it takes the terminal back from a stopped job.
  void ResetSettings();

  /// Waits until the screen reads `screen`, as ScreenText gives it: the
  /// terminal may pass one update on in several pieces. The caller compares
  /// afterwards, for the difference.
  void WaitForScreen(const std::string& screen);

  /// Waits until the started process has ended and its last output is on
  /// the screen; its wait status, or nothing when it is still running at
  /// `deadline`.
  std::optional<int> WaitForEnd(Clock::time_point deadline);

  /// Presses `key` while the program waits, and waits for the program's end,
  /// which must come at once.
  std::optional<int> EndWaitWithKey(std::string_view key);

  /// Row `row` (from 1) as UTF-8, its trailing blanks dropped.
  std::string Row(int row) const;

  /// The whole screen, as ScreenText gives it.
  std::string Screen() const;

  /// The emulator's cursor.
  Position Cursor() const;

  /// The terminal's settings when the run started, and now.
  const termios& settings_before() const { return settings_before_; }
  termios SettingsNow() const;

  /// Everything the run wrote to the terminal, escaped.
  std::string Transcript() const;

 private:
  /// Moves what the terminal's other side wrote to the emulator, waiting at
  /// most `milliseconds` for it, and passes the emulator's answers back.
  void Pump(int milliseconds);

  VTerm* vterm_;
  VTermScreen* screen_ = nullptr;
  int master_ = -1;
  pid_t child_ = -1;
  Clock::time_point started_;
  termios settings_before_{};
  std::optional<int> status_;
  bool closed_ = false;
  bool drop_answers_ = false;
  std::string output_;
};

/// The environment of a run: the command line it was started with, and a
/// terminal type.
std::vector<std::string> Environment(const std::string& command_line);

/// The zambrik binary's path followed by `arguments`.
std::vector<std::string> ZambrikWith(std::vector<std::string> arguments);

/// Starts the program, the emulator's cursor at `start` and `shown` on the
/// screen before it.
::testing::AssertionResult StartZambrik(
    TerminalRun& run, const ScratchDirectory& directory,
    const std::vector<std::string>& arguments, const std::string& command_line,
    Position start, const Rows& shown = Rows());

/// Expects the screen to read `rows` and the cursor to stand at `cursor`.
void ExpectScreen(const TerminalRun& run, const Rows& rows, Position cursor);

/// The terminal after the run: its settings as they were, the whole screen
/// as the scroll region and autowrap on again. The modes are probed by
/// writing to the emulator itself.
void ExpectTerminalGivenBack(TerminalRun& run);

}  // namespace zambrik::terminal_harness
