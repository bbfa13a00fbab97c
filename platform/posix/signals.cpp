#include "platform/posix/signals.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/terminal_renderer.h"

namespace zambrik {
namespace {

// What a signal handler needs to give the terminal back and drop the
// unfinished LogFile: set by the host, read in the handlers.
PosixFiles* signal_files = nullptr;
PosixTerminal* signal_terminal = nullptr;
volatile sig_atomic_t screen_in_use = 0;
/// Whether the screen is a terminal other than the run's own: its modes are
/// never the run's to take.
volatile sig_atomic_t screen_elsewhere = 0;
/// Whether the terminal has the run's modes now: no autowrap, the window's
/// scroll region. Never in the background.
volatile sig_atomic_t modes_taken = 0;
volatile sig_atomic_t region_bottom = 1;  // the scroll region's bottom row
volatile sig_atomic_t cursor_row = 1;
volatile sig_atomic_t cursor_column = 1;

/// The signals that end a process by default and that the host takes over:
/// each restores the terminal, drops the fresh file and ends with 128 + the
/// signal's number. SIGINT, SIGTERM, SIGHUP, SIGQUIT and SIGPIPE from the
/// start; the others (the real-time signals too) from when there is
/// something to give back (TakeOverEndSignals). Each stays ignored where the
/// run was started with it ignored.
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

/// Whether the process was started with `signal` ignored.
bool StartedIgnored(int signal) {
  struct sigaction before;
  return ::sigaction(signal, nullptr, &before) == 0 &&
         (before.sa_flags & SA_SIGINFO) == 0 && before.sa_handler == SIG_IGN;
}

/// Sets `handler` for `signal`, or with SA_SIGINFO in `flags`,
/// `info_handler`. None of the handlers is interrupted by another signal,
/// and the end of the process holds them all: a SIGCONT there would take
/// raw mode again, an end signal would cut the restoring short. With
/// `keep_ignored`, a signal the process was started with ignored stays
/// ignored: looked at first, so that no such signal meets a handler in
/// between.
void Handle(int signal, void (*handler)(int), int flags = 0,
            bool keep_ignored = false,
            void (*info_handler)(int, siginfo_t*, void*) = nullptr) {
  if (keep_ignored && StartedIgnored(signal)) return;
  struct sigaction action;
  if ((flags & SA_SIGINFO) != 0) {
    action.sa_sigaction = info_handler;
  } else {
    action.sa_handler = handler;
  }
  action.sa_flags = flags;
  if (handler == SIG_IGN) {
    ::sigemptyset(&action.sa_mask);
  } else {
    ::sigfillset(&action.sa_mask);
  }
  ::sigaction(signal, &action, nullptr);
}

void OnEndSignal(int signal);
void OnPipe(int signal, siginfo_t* info, void* context);
void OnFault(int signal);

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

/// A write to a pipe or socket that nobody reads any more raises SIGPIPE in
/// the writing process itself; that write then fails with EPIPE, which is
/// how the run meets it (output dropped, the run going on). A SIGPIPE sent
/// by anyone else ends the run like the other end signals. Linux queues the
/// write's signal as sent by the process itself (SI_USER and its own process
/// ID); other systems mark it as the kernel's (a positive code).
void OnPipe(int signal, siginfo_t* info, void*) {
  const ErrnoKept kept;
  const bool own_write =
      info != nullptr && (info->si_code > 0 || (info->si_code == SI_USER &&
                                                info->si_pid == ::getpid()));
  if (!own_write) OnEndSignal(signal);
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

bool ScreenInForeground() {
  if (screen_elsewhere != 0) return false;
  const pid_t group = ::tcgetpgrp(STDOUT_FILENO);
  return group < 0 || group == ::getpgrp();
}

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

void TakeOverEndSignals() {
  // Before this, the default end of these signals leaves nothing behind,
  // and a run that never takes anything over spends nothing on them.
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

void TakeOverRunSignals(PosixFiles* files, PosixTerminal* terminal) {
  signal_files = files;
  signal_terminal = terminal;
  Handle(SIGPIPE, nullptr, SA_SIGINFO, true, &OnPipe);
  Handle(SIGWINCH, SIG_IGN);
  for (const int signal : kEndSignals) Handle(signal, &OnEndSignal, 0, true);
  terminal->SetBeforeTaking(&TakeOverEndSignals);
  files->SetBeforeNaming(&TakeOverEndSignals);
  Handle(SIGCONT, &OnContinue);
  Handle(SIGTSTP, &OnStop);
}

void NoteScreen(int bottom, ScreenPosition cursor) {
  region_bottom = bottom;
  cursor_row = cursor.row;
  cursor_column = cursor.column;
  screen_in_use = 1;
}

void NoteModesTaken() { modes_taken = 1; }

void NoteScreenElsewhere() { screen_elsewhere = 1; }

bool ModesTaken() { return modes_taken != 0; }

void ForgetRunForSignals() {
  signal_files = nullptr;
  signal_terminal = nullptr;
}

}  // namespace zambrik
