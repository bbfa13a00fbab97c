// One whole command in-process, as a run handles it before the result is
// shown: the operator table built, the command tail taken, the command parsed
// and evaluated, and the result line trimmed.

#include <benchmark/benchmark.h>

#include <optional>
#include <string>

#include "console/result_output.h"
#include "core/evaluation.h"
#include "core/operator_table.h"
#include "core/parser.h"
#include "core/program_state.h"
#include "core/run.h"
#include "errors/stop_testing.h"
#include "platform/simulated/machine.h"
#include "services/run_services.h"

namespace {

/// The result line of `command`, computed as a run from the command tail
/// computes it.
zambrik::Text ResultLineOf(zambrik::RunServices& services) {
  zambrik::ProgramState state;
  state.run_mode = zambrik::RunMode::kCommandTail;
  zambrik::BuildOperatorTable(state.operator_table);
  zambrik::Text command_text = zambrik::ReadCommandTail(services.host());
  zambrik::ParseCommand(command_text, state.operator_table, state.command);
  const zambrik::Text line =
      zambrik::EvaluateCommand(services, state, command_text);
  return zambrik::TrimBoth(line);
}

void BM_Command(benchmark::State& state, const char* command) {
  zambrik::SimulatedMachine machine;
  machine.command_tail = command;
  zambrik::RunServices services(machine);
  // A command that stops would end the run, not give a line: it has no
  // place here.
  std::optional<zambrik::Text> line;
  if (zambrik::StopCodeOf([&] { line = ResultLineOf(services); })) {
    state.SkipWithError("the command stops with an error");
    return;
  }
  state.SetLabel(*line);
  zambrik::ThrowingStopHandler handler;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ResultLineOf(services));
  }
  state.SetItemsProcessed(state.iterations());
}

// Two numbers and an operator sign, the commonest command.
BENCHMARK_CAPTURE(BM_Command, plus, "3+4");
// A function word; its result needs all 16 shown digits.
BENCHMARK_CAPTURE(BM_Command, square_root, "sqr 2");
// An exponent in the first number.
BENCHMARK_CAPTURE(BM_Command, exponent, "1e3+1");
// The binary digit text.
BENCHMARK_CAPTURE(BM_Command, to_binary, "dec2bin 10");
// The last word of the table but one, found after the longest search; the
// hexadecimal reader upper-cases its operand text.
BENCHMARK_CAPTURE(BM_Command, from_hex, "&h2dec ff");
// A result with a negative sign and all 16 digits.
BENCHMARK_CAPTURE(BM_Command, cosine, "cos 3");

}  // namespace

BENCHMARK_MAIN();
