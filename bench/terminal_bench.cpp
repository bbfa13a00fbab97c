// The real binary on a terminal, timed as the user sees it: a pseudo-terminal
// of 25 x 80 whose other side libvterm reads and answers, as a terminal
// emulator does.
//   start_to_result  from fork and exec of 'zambrik 3+4' to the moment the
//                    result line '3 + 4 = 7' stands on the emulated screen;
//                    the cursor position report's round trip is inside.
//   key_to_end       from a key written to the terminal during the 5 s wait
//                    to the end of the process.
//   key_to_echo      from a key written to the terminal at the prompt, where
//                    the program has long been asleep waiting for one, to
//                    its echo on the emulated screen (target: within 5 ms).
// Each repetition is one run; the medians are what counts (target: both
// within 20 ms).

#include <benchmark/benchmark.h>

#include <chrono>
#include <optional>
#include <string_view>
#include <thread>

#include "tests/terminal_harness.h"

namespace zambrik::terminal_harness {
namespace {

/// The result line of 'zambrik 3+4'.
constexpr std::string_view kResult = "3 + 4 = 7";
/// Mid-screen, as after a few lines of a shell session.
constexpr Position kStart{10, 1};
/// A key that comes before the wait has begun does not end it; this long
/// after the result shows, the wait has surely begun.
constexpr auto kWaitBegun = std::chrono::milliseconds(20);
/// Runs of each benchmark, one a repetition.
constexpr int kRuns = 50;

/// The seconds from `start` to now.
double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

/// Whether `status` is that of a run that ended with status 0.
bool EndedWell(const std::optional<int>& status) {
  return status && ExitCode(*status) == 0;
}

/// Starts 'zambrik 3+4' and waits for its result, else skips with an error.
bool ShowsTheResult(TerminalRun& run, const ScratchDirectory& directory,
                    benchmark::State& state) {
  if (!StartZambrik(run, directory, {"3+4"}, "zambrik 3+4", kStart) ||
      !run.WaitForText(kResult)) {
    state.SkipWithError("the run did not show its result");
    return false;
  }
  return true;
}

void BM_StartToResult(benchmark::State& state) {
  ScratchDirectory directory;
  for (auto _ : state) {
    TerminalRun run;
    if (!ShowsTheResult(run, directory, state)) return;
    state.SetIterationTime(SecondsSince(run.started()));
    // Not timed: a key ends the wait.
    if (!EndedWell(run.EndWaitWithKey(" "))) {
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
    TerminalRun run;
    if (!ShowsTheResult(run, directory, state)) return;
    std::this_thread::sleep_for(kWaitBegun);
    const Clock::time_point pressed = Clock::now();
    run.Type(" ");
    if (!EndedWell(run.WaitForEnd(pressed + kDeadline))) {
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

/// At the prompt, this long after it shows, the line editor has stopped
/// polling and sleeps until a key comes.
constexpr auto kPromptAsleep = std::chrono::milliseconds(200);

void BM_KeyToEcho(benchmark::State& state) {
  ScratchDirectory directory;
  for (auto _ : state) {
    TerminalRun run;
    if (!StartZambrik(run, directory, {}, "zambrik", kStart) ||
        !run.WaitForText("Type calc>")) {
      state.SkipWithError("the run did not show its prompt");
      return;
    }
    std::this_thread::sleep_for(kPromptAsleep);
    const Clock::time_point pressed = Clock::now();
    run.Type("7");
    if (!run.WaitForText("Type calc>7")) {
      state.SkipWithError("the key was not echoed");
      return;
    }
    state.SetIterationTime(SecondsSince(pressed));
    // Not timed: Escape ends the run, quietly.
    run.Type("\x1b");
    if (!EndedWell(run.WaitForEnd(Clock::now() + kDeadline))) {
      state.SkipWithError("the run did not end with status 0");
      return;
    }
  }
}
BENCHMARK(BM_KeyToEcho)
    ->Name("key_to_echo")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(kRuns)
    ->ReportAggregatesOnly(true);

}  // namespace
}  // namespace zambrik::terminal_harness

BENCHMARK_MAIN();
