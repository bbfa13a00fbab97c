#include "console/operator_list.h"

#include "console/result_output.h"

namespace zambrik {
namespace {

/// How long the list stays on the screen, in seconds.
constexpr std::int32_t kListWaitSeconds = 10;

}  // namespace

void ShowOperatorList(RunServices& services, const Text* words,
                      std::int16_t upper_bound) {
  ConsoleService& console = services.console_service();
  for (std::int16_t i = 1; i <= upper_bound; ++i) {
    console.PrintIntegerZoned(i);
    console.PrintLine(words[i]);
  }
  console.WaitSeconds(kListWaitSeconds);
  Text empty;
  EmitResult(services, RunMode::kQuiet, empty);
}

}  // namespace zambrik
