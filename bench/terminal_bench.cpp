// The real binary on a terminal, timed as the user sees it: a pseudo-terminal
// of 25 x 80 whose other side libvterm reads and answers, as a terminal
// emulator does.
//   start_to_result  from fork and exec of 'zambrik 3+4' to the moment the
//                    result line '3 + 4 = 7' stands on the emulated screen;
//                    the cursor position report's round trip is inside.
//   key_to_end       from a key written to the terminal during the 5 s wait
//                    to the end of the process.
// Each repetition is one run; the medians are what counts (target: both
// within 20 ms).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>
#include <vterm.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kRows = 25;
constexpr int kColumns = 80;
constexpr std::string_view kResult = "3 + 4 = 7";
/// Longer than any working run takes to show its result or to end.
constexpr auto kDeadline = std::chrono::seconds(10);
/// A key that comes before the wait has begun does not end it; this long
/// after the result shows, the wait has surely begun.
constexpr auto kWaitBegun = std::chrono::milliseconds(20);
constexpr int kRuns = 50;

/// One run of 'zambrik 3+4' on a pseudo-terminal read by the emulator.
class TerminalRun {
 public:
  explicit TerminalRun(const std::string& directory)
      : directory_(directory), vterm_(vterm_new(kRows, kColumns)) {
    vterm_set_utf8(vterm_, 1);
    screen_ = vterm_obtain_screen(vterm_);
    vterm_screen_reset(screen_, 1);
    // Mid-screen, as after a few lines of a shell session.
    static constexpr std::string_view kCursor = "\x1b[10;1H";
    vterm_input_write(vterm_, kCursor.data(), kCursor.size());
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

  bool Start() {
    // Everything the child needs is ready before the fork.
    static const std::string kBinary = ZAMBRIK_BINARY;
    static const std::string kCommand = "3+4";
    static const std::string kCmdline = "CMDLINE=zambrik 3+4";
    static const std::string kTerm = "TERM=xterm";
    char* argv[] = {const_cast<char*>(kBinary.c_str()),
                    const_cast<char*>(kCommand.c_str()), nullptr};
    char* envp[] = {const_cast<char*>(kCmdline.c_str()),
                    const_cast<char*>(kTerm.c_str()), nullptr};
    winsize size{};
    size.ws_row = kRows;
    size.ws_col = kColumns;
    int slave = -1;
    if (::openpty(&master_, &slave, nullptr, nullptr, &size) != 0) {
      return false;
    }
    child_ = ::fork();
    if (child_ < 0) {
      ::close(slave);
      return false;
    }
    if (child_ == 0) {
      ::close(master_);
      if (::login_tty(slave) != 0 || ::chdir(directory_.c_str()) != 0) {
        ::_exit(126);
      }
      ::execve(argv[0], argv, envp);
      ::_exit(127);
    }
    ::close(slave);
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    return true;
  }

  /// Passes output to the emulator and its answers back until the screen
  /// shows the result line.
  bool WaitForResult() {
    const Clock::time_point deadline = Clock::now() + kDeadline;
    while (!ScreenShowsResult()) {
      if (Clock::now() >= deadline) return false;
      pollfd entry{master_, POLLIN, 0};
      if (::poll(&entry, 1, 100) <= 0) continue;
      char bytes[4096];
      const ssize_t got = ::read(master_, bytes, sizeof bytes);
      if (got <= 0) continue;
      vterm_input_write(vterm_, bytes, static_cast<std::size_t>(got));
      char answer[256];
      for (std::size_t length;
           (length = vterm_output_read(vterm_, answer, sizeof answer)) > 0;) {
        Write(std::string_view(answer, length));
      }
    }
    return true;
  }

  void Write(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t written = ::write(master_, bytes.data(), bytes.size());
      if (written <= 0) return;
      bytes.remove_prefix(static_cast<std::size_t>(written));
    }
  }

  /// Waits for the child's end; whether it ended with status 0. Its last
  /// output is a few bytes, which the terminal's buffer holds unread.
  bool WaitForEnd() {
    int status = 0;
    const bool ended = ::waitpid(child_, &status, 0) == child_;
    child_ = -1;
    return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

 private:
  bool ScreenShowsResult() const {
    char text[kRows * (kColumns + 1) * 4];
    const std::size_t length = vterm_screen_get_text(
        screen_, text, sizeof text, VTermRect{0, kRows, 0, kColumns});
    return std::string_view(text, length).find(kResult) !=
           std::string_view::npos;
  }

  std::string directory_;
  VTerm* vterm_;
  VTermScreen* screen_ = nullptr;
  int master_ = -1;
  pid_t child_ = -1;
};

/// A fresh directory for the LogFile, removed at the end.
class ScratchDirectory {
 public:
  ScratchDirectory() {
    std::string name =
        (fs::temp_directory_path() / "zambrik-bench-XXXXXX").string();
    if (::mkdtemp(name.data()) != nullptr) path_ = name;
  }
  ~ScratchDirectory() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_StartToResult(benchmark::State& state) {
  ScratchDirectory directory;
  for (auto _ : state) {
    TerminalRun run(directory.path());
    const Clock::time_point start = Clock::now();
    if (!run.Start() || !run.WaitForResult()) {
      state.SkipWithError("the run did not show its result");
      return;
    }
    state.SetIterationTime(SecondsSince(start));
    // Not timed: a key ends the wait.
    run.Write(" ");
    if (!run.WaitForEnd()) {
      state.SkipWithError("the run did not end with status 0");
      return;
    }
  }
}
BENCHMARK(BM_StartToResult)
    ->Name("start_to_result")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(kRuns)
    ->ReportAggregatesOnly(true);

void BM_KeyToEnd(benchmark::State& state) {
  ScratchDirectory directory;
  for (auto _ : state) {
    TerminalRun run(directory.path());
    if (!run.Start() || !run.WaitForResult()) {
      state.SkipWithError("the run did not show its result");
      return;
    }
    std::this_thread::sleep_for(kWaitBegun);
    const Clock::time_point pressed = Clock::now();
    run.Write(" ");
    if (!run.WaitForEnd()) {
      state.SkipWithError("the run did not end with status 0");
      return;
    }
    state.SetIterationTime(SecondsSince(pressed));
  }
}
BENCHMARK(BM_KeyToEnd)
    ->Name("key_to_end")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(kRuns)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
