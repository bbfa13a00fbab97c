// The real zambrik binary on a terminal: its own process on a pseudo-terminal
// of 25 x 80 whose other side is read by libvterm, a terminal emulator that
// also answers the cursor position report the program asks for at its start.
// A case puts the emulator's cursor where the run starts, types keys as a
// terminal sends them, and compares the whole screen, the cursor, the
// LogFile, the exit status and the terminal's settings. No case sits through
// a wait: a key or a signal ends every one.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>
#include <vterm.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "gtest/gtest.h"
#include "platform/cp437.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kRows = 25;
constexpr int kColumns = 80;

/// How long a case waits for a text on the screen, for the end of a run or
/// for its last output. A working run needs milliseconds; only a fault, or a
/// very slow machine, comes near it.
constexpr auto kDeadline = std::chrono::seconds(10);
/// A key ends the 5 s and 10 s waits at once: a program still running this
/// long after the key has let it pass.
constexpr auto kWaitEndedWithin = std::chrono::seconds(3);
/// A key that comes just before a wait begins is one already waiting, which
/// does not end it, and the key prompt discards the keys typed before it: a
/// program still running this long after the key gets it once more.
constexpr auto kPressAgainAfter = std::chrono::seconds(1);

// Keys as a terminal sends them.
constexpr std::string_view kEnter = "\r";
constexpr std::string_view kBackspace = "\x7f";
constexpr std::string_view kEscape = "\x1b";
constexpr std::string_view kLeft = "\x1b[D";

constexpr std::string_view kBanner = "ZAMBRIK  Output also in zambrik.txt";
constexpr std::string_view kKeyPrompt =
    "Beliebige Taste zum Fortsetzen drücken";

/// A cell of the screen, from 1.
struct Position {
  int row;
  int column;
  bool operator==(const Position& other) const {
    return row == other.row && column == other.column;
  }
};

std::ostream& operator<<(std::ostream& out, const Position& position) {
  return out << "(" << position.row << ", " << position.column << ")";
}

/// Rows by number (from 1); a row not named is blank.
using Rows = std::map<int, std::string>;

/// The screen as the tests compare it: one line per row, "NN|" and the row's
/// text without its trailing blanks, so a mismatch shows as a diff of rows.
std::string ScreenText(const std::vector<std::string>& rows) {
  std::string out;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i < 9) out += ' ';
    out += std::to_string(i + 1);
    out += '|';
    out += rows[i];
    out += '\n';
  }
  return out;
}

std::string ScreenText(const Rows& rows) {
  std::vector<std::string> all(kRows);
  for (const auto& [row, text] : rows) all.at(row - 1) = text;
  return ScreenText(all);
}

/// The bytes with ESC as "\e" and other control bytes in hexadecimal, for
/// failure messages.
std::string Escaped(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == 0x1B) {
      out += "\\e";
    } else if (byte < 0x20 || byte == 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      out += hex;
    } else {
      out += c;
    }
  }
  return out;
}

/// The settings of a terminal as one text, so that two can be compared with
/// a readable difference.
std::string SettingsText(const termios& settings) {
  std::ostringstream out;
  out << std::oct << "iflag=" << settings.c_iflag
      << " oflag=" << settings.c_oflag << " cflag=" << settings.c_cflag
      << " lflag=" << settings.c_lflag << std::dec
      << " ispeed=" << ::cfgetispeed(&settings)
      << " ospeed=" << ::cfgetospeed(&settings) << " cc=";
  for (const cc_t c : settings.c_cc) out << static_cast<int>(c) << ',';
  return out.str();
}

/// The exit status of a process that ended, or minus the number of the
/// signal that killed it.
int ExitCode(int wait_status) {
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) return -WTERMSIG(wait_status);
  return -1000;
}

/// Whether `row` is the report of `message`: the message, the line, the
/// module and a position of two four-digit upper-case hexadecimal numbers.
bool IsReport(const std::string& row, const std::string& message) {
  const std::string location =
      message + " in Zeile 450 von Modul ZAMBRIK  an Adresse ";
  if (row.size() != location.size() + 9 ||
      row.compare(0, location.size(), location) != 0) {
    return false;
  }
  for (std::size_t i = location.size(); i < row.size(); ++i) {
    const char c = row[i];
    const bool hex = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
    if (i == location.size() + 4 ? c != ':' : !hex) return false;
  }
  return true;
}

/// A fresh directory, removed with everything in it at the end.
class ScratchDirectory {
 public:
  ScratchDirectory() {
    std::string name =
        (fs::temp_directory_path() / "zambrik-terminal-XXXXXX").string();
    if (::mkdtemp(name.data()) == nullptr) {
      ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
      return;
    }
    path_ = name;
  }
  ~ScratchDirectory() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::string& path() const { return path_; }

  void Write(const std::string& name, const std::string& content) const {
    std::ofstream(fs::path(path_) / name, std::ios::binary) << content;
  }

  /// Every file in the directory by name, with its content.
  std::map<std::string, std::string> Files() const {
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(path_)) {
      std::ifstream file(entry.path(), std::ios::binary);
      std::ostringstream content;
      content << file.rdbuf();
      files[entry.path().filename().string()] = content.str();
    }
    return files;
  }

 private:
  std::string path_;
};

/// In the child, a shell with job control in miniature: runs `argv[0]` as a
/// job, in a process group of its own that it puts in the terminal's
/// foreground, and whenever the job stops takes the terminal back and gives
/// it to the job again with SIGCONT, as a user's 'fg' does. Ends with the
/// job's exit status. Only calls that are safe after fork.
[[noreturn]] void RunAsForegroundJob(char* const argv[], char* const envp[]) {
  // Either side may set the foreground group while it is not in it.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGTTOU, &ignore, nullptr);
  const pid_t job = ::fork();
  if (job == 0) {
    ::setpgid(0, 0);
    ::tcsetpgrp(STDIN_FILENO, ::getpid());
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    ::sigaction(SIGTTOU, &plain, nullptr);
    ::execve(argv[0], argv, envp);
    ::_exit(127);
  }
  ::setpgid(job, job);
  ::tcsetpgrp(STDIN_FILENO, job);
  for (;;) {
    int status = 0;
    if (::waitpid(job, &status, WUNTRACED) != job) ::_exit(125);
    if (!WIFSTOPPED(status)) {
      ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    }
    ::tcsetpgrp(STDIN_FILENO, ::getpgrp());
    ::tcsetpgrp(STDIN_FILENO, job);
    ::kill(-job, SIGCONT);
  }
}

/// One run of a program on a pseudo-terminal whose other side the emulator
/// reads. What the program writes goes to the emulator, and what the
/// emulator answers (the cursor position report) goes back to the program,
/// as between a real terminal and the program.
class TerminalRun {
 public:
  TerminalRun() : vterm_(vterm_new(kRows, kColumns)) {
    vterm_set_utf8(vterm_, 1);
    screen_ = vterm_obtain_screen(vterm_);
    vterm_screen_reset(screen_, 1);
  }
  ~TerminalRun() {
    if (child_ > 0) {
      ::kill(child_, SIGKILL);
      ::waitpid(child_, nullptr, 0);
    }
    if (master_ >= 0) ::close(master_);
    vterm_free(vterm_);
  }
  TerminalRun(const TerminalRun&) = delete;
  TerminalRun& operator=(const TerminalRun&) = delete;

  /// Writes bytes to the emulator itself, as earlier output would have:
  /// text before the run, probes after it.
  void Feed(std::string_view bytes) {
    vterm_input_write(vterm_, bytes.data(), bytes.size());
  }

  /// Shows `text` from column 1 of `row` (from 1).
  void Show(int row, std::string_view text) {
    Feed("\x1b[" + std::to_string(row) + ";1H");
    Feed(text);
  }

  /// Puts the emulator's cursor at `row`, `column` (from 1).
  void PlaceCursor(Position position) {
    Feed("\x1b[" + std::to_string(position.row) + ";" +
         std::to_string(position.column) + "H");
  }

  /// Starts `arguments[0]` with the rest as its arguments, `environment` as
  /// its whole environment and `directory` as its current directory, in a
  /// session of its own with the pseudo-terminal as its controlling terminal
  /// and as its standard input, output and error; with `as_job`, as a job of
  /// a shell with job control in that session.
  ::testing::AssertionResult Start(const std::vector<std::string>& arguments,
                                   const std::vector<std::string>& environment,
                                   const std::string& directory,
                                   bool as_job = false) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
      argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& entry : environment) {
      envp.push_back(const_cast<char*>(entry.c_str()));
    }
    envp.push_back(nullptr);

    winsize size{};
    size.ws_row = kRows;
    size.ws_col = kColumns;
    int slave = -1;
    if (::openpty(&master_, &slave, nullptr, nullptr, &size) != 0) {
      return ::testing::AssertionFailure()
             << "openpty: " << std::strerror(errno);
    }
    ::tcgetattr(slave, &settings_before_);
    child_ = ::fork();
    if (child_ < 0) {
      ::close(slave);
      return ::testing::AssertionFailure() << "fork: " << std::strerror(errno);
    }
    if (child_ == 0) {
      ::close(master_);
      if (::login_tty(slave) != 0 || ::chdir(directory.c_str()) != 0) {
        ::_exit(126);
      }
      if (as_job) RunAsForegroundJob(argv.data(), envp.data());
      ::execve(argv[0], argv.data(), envp.data());
      ::_exit(127);
    }
    // Only the child holds the terminal's side now, so the end of its output
    // shows as EIO on the master.
    ::close(slave);
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    return ::testing::AssertionSuccess();
  }

  /// Sends the bytes of one key, as the terminal does when it is pressed.
  void Type(std::string_view key) {
    while (!key.empty()) {
      const ssize_t written = ::write(master_, key.data(), key.size());
      if (written < 0) {
        if (errno == EINTR || errno == EAGAIN) continue;
        ADD_FAILURE() << "write to the terminal: " << std::strerror(errno);
        return;
      }
      key.remove_prefix(static_cast<std::size_t>(written));
    }
  }

  /// Sends a signal to the started process.
  void Signal(int signal) { ::kill(child_, signal); }

  /// Sends a signal to the terminal's foreground process group, as the
  /// terminal's own signal keys do.
  void SignalForeground(int signal) {
    const pid_t group = ::tcgetpgrp(master_);
    if (group > 0) ::kill(-group, signal);
  }

  /// Waits until some row of the screen holds `text`.
  ::testing::AssertionResult WaitForText(std::string_view text) {
    const Clock::time_point deadline = Clock::now() + kDeadline;
    for (;;) {
      for (int row = 1; row <= kRows; ++row) {
        if (Row(row).find(text) != std::string::npos) {
          return ::testing::AssertionSuccess();
        }
      }
      if (Clock::now() >= deadline) {
        return ::testing::AssertionFailure()
               << "no row shows \"" << text << "\":\n"
               << Screen() << "output: " << Escaped(output_);
      }
      Pump(10);
    }
  }

  /// Waits until what the program wrote holds `bytes`.
  ::testing::AssertionResult WaitForOutput(std::string_view bytes) {
    const Clock::time_point deadline = Clock::now() + kDeadline;
    while (output_.find(bytes) == std::string::npos) {
      if (Clock::now() >= deadline) {
        return ::testing::AssertionFailure()
               << "no \"" << Escaped(bytes) << "\" in " << Escaped(output_);
      }
      Pump(10);
    }
    return ::testing::AssertionSuccess();
  }

  /// Waits until the started process has stopped.
  bool WaitForStop() {
    const Clock::time_point deadline = Clock::now() + kDeadline;
    while (Clock::now() < deadline) {
      int status = 0;
      if (::waitpid(child_, &status, WNOHANG | WUNTRACED) == child_ &&
          WIFSTOPPED(status)) {
        return true;
      }
      Pump(5);
    }
    return false;
  }

  /// Gives the terminal the settings it had before the run, as a shell does
  /// when it takes the terminal back from a stopped job.
  void ResetSettings() { ::tcsetattr(master_, TCSANOW, &settings_before_); }

  /// Waits until the screen reads `screen`, as ScreenText gives it: the
  /// terminal may pass one update on in several pieces. The caller compares
  /// afterwards, for the difference.
  void WaitForScreen(const std::string& screen) {
    const Clock::time_point deadline = Clock::now() + kDeadline;
    while (Screen() != screen && Clock::now() < deadline) Pump(10);
  }

  /// Waits until the started process has ended and its last output is on
  /// the screen; its wait status, or nothing when it is still running at
  /// `deadline`.
  std::optional<int> WaitForEnd(Clock::time_point deadline) {
    while (!status_) {
      int status = 0;
      if (::waitpid(child_, &status, WNOHANG) == child_) {
        status_ = status;
        child_ = -1;
        break;
      }
      if (Clock::now() >= deadline) return std::nullopt;
      Pump(5);
    }
    // What the program wrote just before its end may still be on its way.
    const Clock::time_point drained = Clock::now() + kDeadline;
    while (!closed_ && Clock::now() < drained) Pump(10);
    return status_;
  }

  /// Presses `key` while the program waits, and waits for the program's end,
  /// which must come at once.
  std::optional<int> EndWaitWithKey(std::string_view key) {
    const Clock::time_point pressed = Clock::now();
    Type(key);
    if (std::optional<int> status = WaitForEnd(pressed + kPressAgainAfter)) {
      return status;
    }
    Type(key);
    return WaitForEnd(pressed + kWaitEndedWithin);
  }

  /// Row `row` (from 1) as UTF-8, its trailing blanks dropped.
  std::string Row(int row) const {
    std::string text;
    for (int column = 0; column < kColumns; ++column) {
      VTermScreenCell cell{};
      vterm_screen_get_cell(screen_, VTermPos{row - 1, column}, &cell);
      if (cell.chars[0] == 0) {
        text += ' ';
        continue;
      }
      for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) {
        zambrik::AppendUtf8(text, static_cast<char32_t>(cell.chars[i]));
      }
    }
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }

  std::string Screen() const {
    std::vector<std::string> rows;
    for (int row = 1; row <= kRows; ++row) rows.push_back(Row(row));
    return ScreenText(rows);
  }

  Position Cursor() const {
    VTermPos position{};
    vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &position);
    return Position{position.row + 1, position.col + 1};
  }

  /// The terminal's settings when the run started, and now.
  const termios& settings_before() const { return settings_before_; }
  termios SettingsNow() const {
    termios settings{};
    ::tcgetattr(master_, &settings);
    return settings;
  }

  /// Everything the run wrote to the terminal, escaped.
  std::string Transcript() const { return Escaped(output_); }

 private:
  /// Moves what the terminal's other side wrote to the emulator, waiting at
  /// most `milliseconds` for it, and passes the emulator's answers back.
  void Pump(int milliseconds) {
    if (closed_) return;
    pollfd entry{master_, POLLIN, 0};
    if (::poll(&entry, 1, milliseconds) <= 0) return;
    char bytes[4096];
    const ssize_t got = ::read(master_, bytes, sizeof bytes);
    if (got <= 0) {
      // EIO: no process holds the terminal any more and all it wrote is
      // read.
      if (got == 0 || errno == EIO) closed_ = true;
      return;
    }
    output_.append(bytes, static_cast<std::size_t>(got));
    vterm_input_write(vterm_, bytes, static_cast<std::size_t>(got));
    char answer[256];
    for (std::size_t length;
         (length = vterm_output_read(vterm_, answer, sizeof answer)) > 0;) {
      Type(std::string_view(answer, length));
    }
  }

  VTerm* vterm_;
  VTermScreen* screen_ = nullptr;
  int master_ = -1;
  pid_t child_ = -1;
  termios settings_before_{};
  std::optional<int> status_;
  bool closed_ = false;
  std::string output_;
};

/// The environment of a run: the command line it was started with, and a
/// terminal type.
std::vector<std::string> Environment(const std::string& command_line) {
  return {"CMDLINE=" + command_line, "TERM=xterm"};
}

std::vector<std::string> ZambrikWith(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), ZAMBRIK_BINARY);
  return arguments;
}

/// Starts the program, the emulator's cursor at `start` and `shown` on the
/// screen before it.
::testing::AssertionResult StartZambrik(
    TerminalRun& run, const ScratchDirectory& directory,
    const std::vector<std::string>& arguments, const std::string& command_line,
    Position start, const Rows& shown = Rows()) {
  for (const auto& [row, text] : shown) run.Show(row, text);
  run.PlaceCursor(start);
  return run.Start(ZambrikWith(arguments), Environment(command_line),
                   directory.path());
}

void ExpectScreen(const TerminalRun& run, const Rows& rows, Position cursor) {
  EXPECT_EQ(run.Screen(), ScreenText(rows)) << run.Transcript();
  EXPECT_EQ(run.Cursor(), cursor) << run.Transcript();
}

/// The terminal after the run: its settings as they were, the whole screen
/// as the scroll region and autowrap on again. The modes are probed by
/// writing to the emulator itself.
void ExpectTerminalGivenBack(TerminalRun& run) {
  EXPECT_EQ(SettingsText(run.SettingsNow()),
            SettingsText(run.settings_before()));
  // A line feed on the last row scrolls the screen only when the scroll
  // region is the whole screen again.
  run.Feed("\x1b[25;1H\x1b[2Kbottom\n");
  EXPECT_EQ(run.Row(24), "bottom") << "the scroll region stayed set";
  // With autowrap on, what comes after the last column goes on in the next
  // row.
  run.Feed("\x1b[24;79Hwxyz");
  EXPECT_EQ(run.Row(25), "yz") << "autowrap stayed off";
}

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
      directory.Files(),
      (std::map<std::string, std::string>{{"zambrik.txt", "3 + 4 = 7\r\n"}}));
}

INSTANTIATE_TEST_SUITE_P(
    Terminal, CommandTail, ::testing::ValuesIn(kCommandTailCases),
    [](const ::testing::TestParamInfo<CommandTailCase>& info) {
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
  EXPECT_EQ(directory.Files(),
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
  EXPECT_EQ(directory.Files(),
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
  EXPECT_TRUE(directory.Files().empty());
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
  directory.Write("zambrik.txt", "earlier\r\n");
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
  EXPECT_EQ(directory.Files(),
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
      directory.Files(),
      (std::map<std::string, std::string>{{"zambrik.txt", "3 + 4 = 7\r\n"}}));
}

TEST(Terminal, KeyThatEndsTheWaitReachesTheNextReader) {
  ScratchDirectory directory;
  TerminalRun run;
  run.PlaceCursor({10, 1});
  ASSERT_TRUE(
      run.Start({"/bin/sh", "-c",
                 "\"$0\" 3+4; echo \"status:$?\"; read -r x; echo \"got:$x\"",
                 ZAMBRIK_BINARY},
                Environment("zambrik 3+4"), directory.path()));
  ASSERT_TRUE(run.WaitForText("3 + 4 = 7"));
  // One press only: a second one would reach the shell too. Should the key
  // come just before the wait begins, the wait runs out instead and the key
  // is still unread.
  run.Type("y");
  ASSERT_TRUE(run.WaitForText("status:0"));
  run.Type(kEnter);
  ASSERT_TRUE(run.WaitForText("got:"));

  const std::optional<int> status = run.WaitForEnd(Clock::now() + kDeadline);
  ASSERT_TRUE(status);
  EXPECT_EQ(ExitCode(*status), 0);
  ExpectScreen(run,
               {{10, std::string(kBanner)},
                {11, "Cmdline=zambrik 3+4"},
                {12, "3 + 4 = 7"},
                {13, "status:0"},
                {15, "got:y"}},
               {16, 1});
}

}  // namespace
