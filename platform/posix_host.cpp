#include "platform/posix_host.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>

#include "platform/cp437.h"
#include "platform/teletype.h"

namespace zambrik {
namespace {

/// The PC timer: 1193182 Hz divided by 65536.
constexpr std::int64_t kTimerHertz = 1193182;
constexpr std::int64_t kTicksDivisor = 65536;
constexpr std::int64_t kNanosecondsPerSecond = 1000000000;

/// How long the terminal has to say where the cursor is.
constexpr int kCursorAnswerMilliseconds = 250;

/// The largest screen the model's 16-bit rows and columns hold: its column
/// goes one past the last while a wrap is pending.
constexpr int kMostScreenRows = std::numeric_limits<std::int16_t>::max();
constexpr int kMostScreenColumns = std::numeric_limits<std::int16_t>::max() - 1;

// What a signal handler needs to give the terminal back and drop the
// unfinished LogFile: set by the host, read in the handlers.
PosixFiles* signal_files = nullptr;
Terminal* signal_terminal = nullptr;
volatile sig_atomic_t screen_rows = 0;  // 0 while the screen is not in use
volatile sig_atomic_t cursor_row = 1;
volatile sig_atomic_t cursor_column = 1;

void WriteAll(int fd, std::string_view bytes, bool* closed) {
  while (!bytes.empty() && !*closed) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      // A closed pipe or a failing device: later output is dropped.
      *closed = true;
      return;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

// Async-signal-safe pieces: fixed buffers, write(2) only.
void AppendDecimal(char*& out, int value) {
  char digits[8];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0 && count < 8);
  while (count > 0) *out++ = digits[--count];
}

void AppendText(char*& out, const char* text) {
  while (*text != '\0') *out++ = *text++;
}

/// Gives the terminal its full scroll region and autowrap back and puts the
/// cursor where the model has it; or, with `resume`, takes them again.
void WriteScreenState(bool resume) {
  if (screen_rows == 0) return;
  char buffer[64];
  char* out = buffer;
  if (resume) {
    AppendText(out, "\x1B[?7l\x1B[1;");
    AppendDecimal(out, screen_rows - 1);
    AppendText(out, "r");
  } else {
    AppendText(out, "\x1B[r\x1B[?7h");
  }
  AppendText(out, "\x1B[");
  AppendDecimal(out, cursor_row);
  AppendText(out, ";");
  AppendDecimal(out, cursor_column);
  AppendText(out, "H");
  ssize_t ignored =
      ::write(STDOUT_FILENO, buffer, static_cast<std::size_t>(out - buffer));
  (void)ignored;
}

/// The signals the host takes over. None of their handlers is interrupted by
/// another, and the end of the process blocks them all: a SIGCONT there would
/// take raw mode again, an end signal would cut the restoring short.
constexpr int kHandledSignals[] = {SIGINT,  SIGTERM, SIGHUP,
                                   SIGQUIT, SIGCONT, SIGTSTP};

void AddHandledSignals(sigset_t* set) {
  for (const int signal : kHandledSignals) ::sigaddset(set, signal);
}

void Handle(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  ::sigemptyset(&action.sa_mask);
  if (handler != SIG_IGN) AddHandledSignals(&action.sa_mask);
  ::sigaction(signal, &action, nullptr);
}

/// Keeps errno as the interrupted code had it, whatever the handler's calls
/// do to it.
class ErrnoKept {
 public:
  ErrnoKept() : saved_(errno) {}
  ~ErrnoKept() { errno = saved_; }
  ErrnoKept(const ErrnoKept&) = delete;
  ErrnoKept& operator=(const ErrnoKept&) = delete;

 private:
  int saved_;
};

void OnEndSignal(int signal) {
  if (signal_files != nullptr) signal_files->AbandonAll();
  WriteScreenState(false);
  if (signal_terminal != nullptr) {
    signal_terminal->GiveBackUnread();
    signal_terminal->Restore();
  }
  ::_exit(128 + signal);
}

void OnContinue(int) {
  const ErrnoKept kept;
  if (signal_terminal != nullptr) signal_terminal->Reacquire();
  WriteScreenState(true);
}

void OnStop(int signal) {
  const ErrnoKept kept;
  // Give the terminal back while stopped, then stop for real.
  WriteScreenState(false);
  if (signal_terminal != nullptr) signal_terminal->Restore();
  struct sigaction plain {};
  plain.sa_handler = SIG_DFL;
  ::sigaction(signal, &plain, nullptr);
  sigset_t unblock;
  ::sigemptyset(&unblock);
  ::sigaddset(&unblock, signal);
  ::sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
  ::raise(signal);
  // Continued, the SIGCONT handler takes the terminal again as soon as this
  // one returns. A stop that the system discarded (in an orphaned process
  // group, as when the run leads its own session) brings no SIGCONT: the
  // terminal is taken again here.
  sigset_t pending;
  ::sigemptyset(&pending);
  ::sigpending(&pending);
  if (::sigismember(&pending, SIGCONT) != 1) {
    if (signal_terminal != nullptr) signal_terminal->Reacquire();
    WriteScreenState(true);
  }
  Handle(signal, &OnStop);
}

}  // namespace

PosixHost::PosixHost(int argc, char** argv, char** envp)
    : argument_count_(argc > 1 ? static_cast<std::size_t>(argc - 1) : 0),
      arguments_(argv + 1),
      environment_(envp),
      input_is_console_(::isatty(STDIN_FILENO) == 1),
      output_is_console_(::isatty(STDOUT_FILENO) == 1) {
  while (environment_ != nullptr &&
         environment_[environment_count_] != nullptr) {
    ++environment_count_;
  }
  signal_files = &files_;
  signal_terminal = &terminal_;
  Handle(SIGPIPE, SIG_IGN);
  Handle(SIGWINCH, SIG_IGN);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    Handle(signal, &OnEndSignal);
  }
  Handle(SIGCONT, &OnContinue);
  Handle(SIGTSTP, &OnStop);
}

ScreenGeometry PosixHost::StartScreen() {
  winsize size{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row >= 2 &&
      size.ws_col >= 1) {
    // A larger terminal shows the part the screen model holds.
    geometry_.rows =
        static_cast<std::int16_t>(std::min<int>(size.ws_row, kMostScreenRows));
    geometry_.width = static_cast<std::int16_t>(
        std::min<int>(size.ws_col, kMostScreenColumns));
  }
  // Without an answer the cursor is taken to be in column 1 of the last row.
  geometry_.cursor = ScreenPosition{geometry_.rows, 1};
  ScreenPosition asked;
  if (terminal_.AskCursor(STDOUT_FILENO, kCursorAnswerMilliseconds, &asked)) {
    if (asked.row > geometry_.rows) asked.row = geometry_.rows;
    if (asked.column > geometry_.width) asked.column = geometry_.width;
    geometry_.cursor = asked;
  }
  renderer_ = TerminalRenderer(geometry_.rows, geometry_.width);
  cursor_row = geometry_.cursor.row;
  cursor_column = geometry_.cursor.column;
  screen_rows = geometry_.rows;
  WriteAll(STDOUT_FILENO, renderer_.Begin(), &output_closed_);
  return geometry_;
}

void PosixHost::DrawScreen(const std::vector<ScreenChange>& changes,
                           ScreenPosition cursor) {
  const std::string out = renderer_.Render(changes, cursor);
  cursor_row = cursor.row;
  cursor_column = cursor.column;
  WriteAll(STDOUT_FILENO, out, &output_closed_);
}

void PosixHost::WriteOutput(std::string_view bytes) {
  WriteAll(STDOUT_FILENO, bytes, &output_closed_);
}

void PosixHost::WriteReport(std::string_view bytes) {
  if (screen_rows == 0) {
    WriteAll(STDOUT_FILENO, bytes, &output_closed_);
    return;
  }
  // The report goes out as DOS wrote characters: over the whole screen, from
  // where the model left the cursor.
  ScreenPosition cursor{static_cast<std::int16_t>(cursor_row),
                        static_cast<std::int16_t>(cursor_column)};
  const std::vector<ScreenChange> changes = TeletypeChanges(
      DecodeUtf8(bytes), cursor, geometry_.rows, geometry_.width);
  std::string out = "\x1B[r";
  TerminalRenderer whole_screen(geometry_.rows, geometry_.width);
  out += whole_screen.Render(changes, cursor);
  cursor_row = cursor.row;
  cursor_column = cursor.column;
  WriteAll(STDOUT_FILENO, out, &output_closed_);
}

int PosixHost::ReadInputByte() {
  // One byte at a time: what the program does not ask for stays in the
  // stream for whoever reads it next.
  unsigned char byte = 0;
  for (;;) {
    const ssize_t got = ::read(STDIN_FILENO, &byte, 1);
    if (got == 1) return byte;
    if (got < 0 && errno == EINTR) continue;
    return -1;
  }
}

void PosixHost::WaitTicks(std::int64_t ticks) {
  if (ticks <= 0) {
    // No limit: only a key ends it.
    while (!terminal_.WaitForNewByte(MonotonicNanoseconds() +
                                     kNanosecondsPerSecond)) {
    }
    return;
  }
  const std::int64_t nanoseconds = ticks * kTicksDivisor *
                                   (kNanosecondsPerSecond / 1000) /
                                   kTimerHertz * 1000;
  terminal_.WaitForNewByte(MonotonicNanoseconds() + nanoseconds);
}

void PosixHost::EndProcess(int status) {
  // From here on no handler runs (see kHandledSignals).
  sigset_t handled;
  ::sigemptyset(&handled);
  AddHandledSignals(&handled);
  ::sigprocmask(SIG_BLOCK, &handled, nullptr);
  files_.AbandonAll();
  WriteScreenState(false);
  terminal_.GiveBackUnread();
  terminal_.Restore();
  signal_files = nullptr;
  signal_terminal = nullptr;
  ::_exit(status);
}

}  // namespace zambrik
