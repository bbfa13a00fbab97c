#include "platform/posix/host.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>

#include "platform/clock.h"
#include "platform/posix/command_line.h"
#include "platform/posix/utf8.h"
#include "platform/posix/write.h"

namespace zambrik {
namespace {

/// How long the terminal has to say where the cursor is.
constexpr int kCursorAnswerMilliseconds = 250;

/// The longest the processor rests while the key poll keeps finding
/// nothing. The rest sleeps in the kernel and the key itself ends it, so this
/// only bounds how often an idle prompt wakes.
constexpr int kKeyRestMilliseconds = 1000;

/// The largest screen the model's 16-bit rows and columns hold: its column
/// goes one past the last while a wrap is pending.
constexpr int kMostScreenRows = std::numeric_limits<std::int16_t>::max();
constexpr int kMostScreenColumns = std::numeric_limits<std::int16_t>::max() - 1;

// What a signal handler needs to give the terminal back and drop the
// unfinished LogFile: set by the host, read in the handlers.
PosixFiles* signal_files = nullptr;
Terminal* signal_terminal = nullptr;
volatile sig_atomic_t screen_in_use = 0;
/// Whether the terminal has the run's modes now: no autowrap, the window's
/// scroll region. Never in the background.
volatile sig_atomic_t modes_taken = 0;
volatile sig_atomic_t region_bottom = 1;  // the scroll region's bottom row
volatile sig_atomic_t cursor_row = 1;
volatile sig_atomic_t cursor_column = 1;

/// Whether the run is in the foreground of the terminal its screen is on:
/// its process group is the terminal's foreground group, or the terminal
/// has no job control for it. Async-signal-safe.
bool ScreenInForeground() {
  const pid_t group = ::tcgetpgrp(STDOUT_FILENO);
  return group < 0 || group == ::getpgrp();
}

/// Gives the terminal its full scroll region and autowrap back and puts the
/// cursor where the model has it, when the run took them; or, with
/// `resume`, takes them again, in the foreground only: a run in the
/// background leaves the terminal's state to its owner. Async-signal-safe:
/// a fixed buffer, write(2) only.
void TakeOverEndSignals();

void WriteScreenState(bool resume) {
  if (screen_in_use == 0) return;
  if (resume ? !ScreenInForeground() : modes_taken == 0) return;
  // A run that started in the background takes the modes first here.
  if (resume) TakeOverEndSignals();
  FixedSequence out =
      resume ? TakeTerminal(static_cast<std::int16_t>(region_bottom))
             : GiveBackTerminal();
  out.AppendCursorTo(ScreenPosition{static_cast<std::int16_t>(cursor_row),
                                    static_cast<std::int16_t>(cursor_column)});
  ssize_t ignored = ::write(STDOUT_FILENO, out.data(), out.size());
  (void)ignored;
  modes_taken = resume ? 1 : 0;
}

/// The signals that end a process by default and that the host takes over:
/// each restores the terminal, drops the fresh file and ends with 128 + the
/// signal's number. SIGINT, SIGTERM, SIGHUP and SIGQUIT from the start; the
/// others (the real-time signals too) from when there is something to give
/// back (TakeOverEndSignals), unless the run was started with them ignored.
/// SIGPIPE is ignored.
constexpr int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int kOtherEndSignals[] = {
    SIGUSR1,   SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGIO,
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};

/// The signals of a fault of the process itself: the terminal is restored,
/// then the signal ends the process as it would have, with its core dump.
constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL,
                                 SIGABRT, SIGSYS, SIGTRAP};

/// Where the fault handlers run: a stack that has overflowed has no room
/// for them.
alignas(16) char fault_stack[64 * 1024];

/// Sets `handler` for `signal`. None of the handlers is interrupted by
/// another signal, and the end of the process holds them all: a SIGCONT
/// there would take raw mode again, an end signal would cut the restoring
/// short. With `keep_ignored`, a signal the process was started with
/// ignored stays ignored.
void Handle(int signal, void (*handler)(int), int flags = 0,
            bool keep_ignored = false) {
  struct sigaction action;
  action.sa_handler = handler;
  action.sa_flags = flags;
  if (handler == SIG_IGN) {
    ::sigemptyset(&action.sa_mask);
  } else {
    ::sigfillset(&action.sa_mask);
  }
  struct sigaction before;
  ::sigaction(signal, &action, keep_ignored ? &before : nullptr);
  if (keep_ignored && before.sa_handler == SIG_IGN)
    ::sigaction(signal, &before, nullptr);
}

void OnEndSignal(int signal);
void OnFault(int signal);

/// Takes over the other signals that end a process, once the run has
/// something to give back at its end: the terminal's raw mode or modes, or
/// a fresh file with a name. Before that their default end leaves nothing
/// behind, and a run that never takes anything over spends nothing on them.
void TakeOverEndSignals() {
  static bool taken = false;
  if (taken) return;
  taken = true;
  for (const int signal : kOtherEndSignals) {
    Handle(signal, &OnEndSignal, 0, true);
  }
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) {
    Handle(signal, &OnEndSignal, 0, true);
  }
  stack_t fault_stack_entry{};
  fault_stack_entry.ss_sp = fault_stack;
  fault_stack_entry.ss_size = sizeof fault_stack;
  ::sigaltstack(&fault_stack_entry, nullptr);
  for (const int signal : kFaultSignals) {
    Handle(signal, &OnFault, SA_RESETHAND | SA_ONSTACK);
  }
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

void OnFault(int signal) {
  if (signal_files != nullptr) signal_files->AbandonAll();
  WriteScreenState(false);
  if (signal_terminal != nullptr) {
    signal_terminal->GiveBackUnread();
    signal_terminal->Restore();
  }
  // The handler was reset to the default as it began: let through and
  // raised again, the signal ends the process as it would have.
  sigset_t only;
  ::sigemptyset(&only);
  ::sigaddset(&only, signal);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signal);
  ::_exit(128 + signal);
}

void OnContinue(int) {
  const ErrnoKept kept;
  if (signal_terminal != nullptr) signal_terminal->Reacquire();
  // Continued in the background after a stop the run could not see
  // (SIGSTOP), it still has its modes: the terminal's owner gets them back.
  if (!ScreenInForeground()) {
    WriteScreenState(false);
    return;
  }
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

std::string CommandTailOfArguments(std::size_t count,
                                   const char* const* arguments) {
  // A blank breaks off any UTF-8 sequence, so each argument is decoded on
  // its own.
  std::string tail;
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) tail += ' ';
    AppendDecodedUtf8(tail, arguments[i]);
  }
  return tail;
}

PosixHost::PosixHost(int argc, char** argv, char** envp)
    : argument_count_(argc > 1 ? static_cast<std::size_t>(argc - 1) : 0),
      arguments_(argv + 1),
      environment_(envp),
      added_cmdline_(CmdlineEntryToAdd(argc, argv, envp)),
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
  for (const int signal : kEndSignals) Handle(signal, &OnEndSignal);
  terminal_.SetBeforeTaking(&TakeOverEndSignals);
  files_.SetBeforeNaming(&TakeOverEndSignals);
  Handle(SIGCONT, &OnContinue);
  Handle(SIGTSTP, &OnStop);
}

std::string PosixHost::EnvironmentAt(std::size_t index) const {
  if (index < environment_count_) return DecodeUtf8(environment_[index]);
  return DecodeUtf8(*added_cmdline_);
}

ScreenGeometry PosixHost::ScreenSize() {
  ScreenGeometry geometry;
  winsize size{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row >= 2 &&
      size.ws_col >= 1) {
    // A larger terminal shows the part the screen model holds.
    geometry.rows =
        static_cast<std::int16_t>(std::min<int>(size.ws_row, kMostScreenRows));
    geometry.width = static_cast<std::int16_t>(
        std::min<int>(size.ws_col, kMostScreenColumns));
  }
  geometry.cursor = ScreenPosition{geometry.rows, 1};
  return geometry;
}

ScreenGeometry PosixHost::StartScreen() {
  // Without an answer the cursor is taken to be in column 1 of the last row.
  ScreenGeometry geometry = ScreenSize();
  ScreenPosition asked;
  if (terminal_.AskCursor(STDOUT_FILENO, kCursorAnswerMilliseconds, &asked)) {
    if (asked.row > geometry.rows) asked.row = geometry.rows;
    if (asked.column > geometry.width) asked.column = geometry.width;
    geometry.cursor = asked;
  }
  renderer_ = TerminalRenderer(geometry.rows, geometry.width);
  cursor_row = geometry.cursor.row;
  cursor_column = geometry.cursor.column;
  region_bottom = renderer_.region_bottom();
  screen_in_use = 1;
  // In the background the terminal keeps its own modes.
  if (ScreenInForeground()) {
    TakeOverEndSignals();
    modes_taken = 1;
    WriteStandardOutput(renderer_.Begin());
  }
  return geometry;
}

void PosixHost::DrawScreen(const std::vector<ScreenChange>& changes,
                           ScreenPosition cursor) {
  renderer_.UseModes(modes_taken != 0);
  const std::string out = renderer_.Render(changes, cursor);
  cursor_row = cursor.row;
  cursor_column = cursor.column;
  region_bottom = renderer_.region_bottom();
  WriteStandardOutput(out);
}

void PosixHost::WriteStandardOutput(std::string_view bytes) {
  // A closed pipe or a failing device: later output is dropped.
  if (!output_closed_ && WriteAll(STDOUT_FILENO, bytes) != WriteOutcome::kDone)
    output_closed_ = true;
}

void PosixHost::WriteOutput(std::string_view bytes) {
  EncodeUtf8Pieces(bytes, [this](std::string_view piece) {
    WriteStandardOutput(piece);
    return !output_closed_;
  });
}

int PosixHost::ReadInputByte() {
  // One byte at a time: what the program does not ask for stays in the
  // stream for whoever reads it next.
  return NextUtf8StreamCharacter(pending_input_, [] {
    unsigned char byte = 0;
    for (;;) {
      const ssize_t got = ::read(STDIN_FILENO, &byte, 1);
      if (got == 1) return static_cast<int>(byte);
      if (got < 0 && errno == EINTR) continue;
      return -1;
    }
  });
}

void PosixHost::RestForKey() {
  // A terminal that went away gives no key, and a session leader that
  // ignores SIGHUP passes none on: the run ends as that signal would end it.
  if (terminal_.HungUp()) Exit(128 + SIGHUP);
  terminal_.RestForKey(kKeyRestMilliseconds);
}

void PosixHost::WaitForKeyPress(MonotonicTime deadline) {
  if (deadline == kNoDeadline) {
    // No limit: only a key ends it.
    while (!terminal_.WaitForKeyPress(MonotonicNanoseconds() +
                                      kNanosecondsPerSecond)) {
    }
    return;
  }
  terminal_.WaitForKeyPress(deadline);
}

FileError PosixHost::BeginOutputFile(std::string_view name, OutputFileId* id) {
  if (HasDrivePrefix(name)) return FileError::kPathNotFound;
  return FileErrorOf(files_.Begin(PathOfDosName(name), id));
}

FileError PosixHost::WriteOutputFile(OutputFileId id, std::string_view bytes) {
  FileStatus status;
  EncodeUtf8Pieces(bytes, [&](std::string_view piece) {
    status = files_.Write(id, piece);
    return status.ok();
  });
  return FileErrorOf(status);
}

void PosixHost::EndProcess(int status) {
  // From here on no handler runs (see Handle).
  sigset_t all;
  ::sigfillset(&all);
  ::sigprocmask(SIG_BLOCK, &all, nullptr);
  files_.AbandonAll();
  WriteScreenState(false);
  terminal_.GiveBackUnread();
  terminal_.Restore();
  signal_files = nullptr;
  signal_terminal = nullptr;
  ::_exit(status);
}

}  // namespace zambrik
