#include "platform/posix_host.h"

#include <signal.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

namespace zambrik {
namespace {

/// The PC timer: 1193182 Hz divided by 65536.
constexpr std::int64_t kTimerHertz = 1193182;
constexpr std::int64_t kTicksDivisor = 65536;
constexpr std::int64_t kNanosecondsPerSecond = 1000000000;

/// The host whose unfinished files a signal must abandon.
PosixHost* signal_host = nullptr;
PosixFiles* signal_files = nullptr;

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

void AddNanoseconds(timespec& time, std::int64_t nanoseconds) {
  const std::int64_t total = time.tv_nsec + nanoseconds;
  time.tv_sec += static_cast<time_t>(total / kNanosecondsPerSecond);
  time.tv_nsec = static_cast<long>(total % kNanosecondsPerSecond);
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
  signal_host = this;
  signal_files = &files_;
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, nullptr);
  ::sigaction(SIGWINCH, &ignore, nullptr);
  struct sigaction end {};
  end.sa_handler = &PosixHost::OnEndSignal;
  ::sigemptyset(&end.sa_mask);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    ::sigaction(signal, &end, nullptr);
  }
}

void PosixHost::OnEndSignal(int signal) {
  // Only async-signal-safe steps: drop the unfinished LogFile, leave.
  if (signal_files != nullptr) signal_files->AbandonAll();
  ::_exit(128 + signal);
}

void PosixHost::WriteOutput(std::string_view bytes) {
  WriteAll(STDOUT_FILENO, bytes, &output_closed_);
}

void PosixHost::WriteReport(std::string_view bytes) {
  WriteAll(STDOUT_FILENO, bytes, &output_closed_);
}

void PosixHost::AwaitKeyPress() {
  // Typed-ahead keys go, then one key is read without echo.
  termios saved{};
  const bool have_settings = ::tcgetattr(STDIN_FILENO, &saved) == 0;
  if (have_settings) {
    termios raw = saved;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &raw);
  }
  char key = 0;
  while (::read(STDIN_FILENO, &key, 1) < 0 && errno == EINTR) {
  }
  if (have_settings) ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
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
    for (;;) ::pause();  // no limit, and no key can come
  }
  timespec deadline{};
  ::clock_gettime(CLOCK_MONOTONIC, &deadline);
  const std::int64_t seconds = ticks * kTicksDivisor / kTimerHertz;
  const std::int64_t rest = ticks * kTicksDivisor % kTimerHertz;
  deadline.tv_sec += static_cast<time_t>(seconds);
  AddNanoseconds(deadline, rest * kNanosecondsPerSecond / kTimerHertz);
  while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline,
                           nullptr) == EINTR) {
  }
}

void PosixHost::EndProcess(int status) {
  files_.AbandonAll();
  signal_files = nullptr;
  signal_host = nullptr;
  ::_exit(status);
}

}  // namespace zambrik
