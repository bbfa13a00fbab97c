#include "tests/terminal_harness.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>
#include <vterm.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "platform/utf8.h"

namespace zambrik::terminal_harness {
namespace {

/// A key ends the 5 s and 10 s waits at once: a program still running this
/// long after the key has let it pass.
constexpr auto kWaitEndedWithin = std::chrono::seconds(3);
/// A key that comes just before a wait begins is one already waiting, which
/// does not end it, and the key prompt discards the keys typed before it: a
/// program still running this long after the key gets it once more.
constexpr auto kPressAgainAfter = std::chrono::seconds(1);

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

}  // namespace

std::ostream& operator<<(std::ostream& out, const Position& position) {
  return out << "(" << position.row << ", " << position.column << ")";
}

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

int ExitCode(int wait_status) {
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) return -WTERMSIG(wait_status);
  return -1000;
}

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

TerminalRun::TerminalRun() : vterm_(vterm_new(kRows, kColumns)) {
  vterm_set_utf8(vterm_, 1);
  screen_ = vterm_obtain_screen(vterm_);
  vterm_screen_reset(screen_, 1);
}

TerminalRun::~TerminalRun() {
  if (child_ > 0) {
    ::kill(child_, SIGKILL);
    ::waitpid(child_, nullptr, 0);
  }
  if (master_ >= 0) ::close(master_);
  vterm_free(vterm_);
}

void TerminalRun::Feed(std::string_view bytes) {
  vterm_input_write(vterm_, bytes.data(), bytes.size());
}

void TerminalRun::Show(int row, std::string_view text) {
  Feed("\x1b[" + std::to_string(row) + ";1H");
  Feed(text);
}

void TerminalRun::PlaceCursor(Position position) {
  Feed("\x1b[" + std::to_string(position.row) + ";" +
       std::to_string(position.column) + "H");
}

::testing::AssertionResult TerminalRun::Start(
    const std::vector<std::string>& arguments,
    const std::vector<std::string>& environment, const std::string& directory,
    bool as_job) {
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
    return ::testing::AssertionFailure() << "openpty: " << std::strerror(errno);
  }
  ::tcgetattr(slave, &settings_before_);
  started_ = Clock::now();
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

void TerminalRun::Type(std::string_view key) {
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

void TerminalRun::Signal(int signal) {
  // Once the process has ended and been waited for, there is none to send
  // to: kill(-1) would signal every process the test may signal.
  if (child_ > 0) ::kill(child_, signal);
}

void TerminalRun::Watch(Clock::duration span) {
  const Clock::time_point end = Clock::now() + span;
  while (Clock::now() < end) Pump(10);
}

void TerminalRun::HangUp() {
  if (master_ >= 0) ::close(master_);
  master_ = -1;
  closed_ = true;
}

void TerminalRun::SignalForeground(int signal) {
  const pid_t group = ::tcgetpgrp(master_);
  if (group > 0) ::kill(-group, signal);
}

::testing::AssertionResult TerminalRun::WaitForText(std::string_view text) {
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

::testing::AssertionResult TerminalRun::WaitForOutput(std::string_view bytes) {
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

bool TerminalRun::WaitForStop() {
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

void TerminalRun::ResetSettings() {
  ::tcsetattr(master_, TCSANOW, &settings_before_);
}

void TerminalRun::WaitForScreen(const std::string& screen) {
  const Clock::time_point deadline = Clock::now() + kDeadline;
  while (Screen() != screen && Clock::now() < deadline) Pump(10);
}

std::optional<int> TerminalRun::WaitForEnd(Clock::time_point deadline) {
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

std::optional<int> TerminalRun::EndWaitWithKey(std::string_view key) {
  const Clock::time_point pressed = Clock::now();
  Type(key);
  if (std::optional<int> status = WaitForEnd(pressed + kPressAgainAfter)) {
    return status;
  }
  Type(key);
  return WaitForEnd(pressed + kWaitEndedWithin);
}

std::string TerminalRun::Row(int row) const {
  std::string text;
  for (int column = 0; column < kColumns; ++column) {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column}, &cell);
    if (cell.chars[0] == 0) {
      text += ' ';
      continue;
    }
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) {
      AppendUtf8(text, static_cast<char32_t>(cell.chars[i]));
    }
  }
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::string TerminalRun::Screen() const {
  std::vector<std::string> rows;
  for (int row = 1; row <= kRows; ++row) rows.push_back(Row(row));
  return ScreenText(rows);
}

Position TerminalRun::Cursor() const {
  VTermPos position{};
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &position);
  return Position{position.row + 1, position.col + 1};
}

termios TerminalRun::SettingsNow() const {
  termios settings{};
  ::tcgetattr(master_, &settings);
  return settings;
}

std::string TerminalRun::Transcript() const { return Escaped(output_); }

void TerminalRun::Pump(int milliseconds) {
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
    if (!drop_answers_) Type(std::string_view(answer, length));
  }
}

std::vector<std::string> Environment(const std::string& command_line) {
  return {"CMDLINE=" + command_line, "TERM=xterm"};
}

std::vector<std::string> ZambrikWith(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), ZAMBRIK_BINARY);
  return arguments;
}

::testing::AssertionResult StartZambrik(
    TerminalRun& run, const ScratchDirectory& directory,
    const std::vector<std::string>& arguments, const std::string& command_line,
    Position start, const Rows& shown) {
  for (const auto& [row, text] : shown) run.Show(row, text);
  run.PlaceCursor(start);
  return run.Start(ZambrikWith(arguments), Environment(command_line),
                   directory.path());
}

void ExpectScreen(const TerminalRun& run, const Rows& rows, Position cursor) {
  EXPECT_EQ(run.Screen(), ScreenText(rows)) << run.Transcript();
  EXPECT_EQ(run.Cursor(), cursor) << run.Transcript();
}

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

}  // namespace zambrik::terminal_harness
