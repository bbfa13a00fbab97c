#include "console/operator_list.h"

#include <cstdint>

#include "console/result_output.h"

namespace zambrik {
namespace {

/// How long the list stays on the screen, in seconds.
constexpr std::int32_t kListWaitSeconds = 10;

}  // namespace

void ShowOperatorList(Runtime& runtime, ProgramState& state) {
  const std::int16_t upper = OperatorTable::kUpperBound;
  Console& console = runtime.console();
  for (std::int16_t i = 1; i <= upper; ++i) {
    console.PrintIntegerZoned(i);
    console.PrintLine(state.operator_table.words[static_cast<std::size_t>(i)]);
  }
  console.WaitSeconds(kListWaitSeconds);
  state.run_mode = RunMode::kQuiet;
  Text empty;
  EmitResult(runtime, state, empty);
}

}  // namespace zambrik
