/*
 * Carries one run from the command to its end. The command comes from the tail or, if that is
 * empty, from the prompt; it is then parsed, evaluated and handed to EmitResult, which does not
 * return. The operator table must be built before the parse, and the run mode set before
 * EmitResult reads it.
 */
#include "core/run.h"

#include "console/line_editor.h"
#include "console/result_output.h"
#include "core/evaluation.h"
#include "core/operator_table.h"
#include "core/parser.h"
#include "errors/stop_run.h"
#include "services/numeric.h"

namespace zambrik {
namespace {

constexpr std::string_view kPrompt = "Type calc>";

}  // namespace

Text ReadCommandTail(const Host& host) {
  const Text tail = host.CommandTail();
  const std::size_t first = tail.find_first_not_of(' ');
  if (first == Text::npos) return Text();
  // The length 2 keeps the NUL in the search set. With neither character found, end is npos and
  // substr takes the whole rest.
  const std::size_t end =
      tail.find_first_of(std::string_view("\r\0", 2), first);
  return UpperCase(std::string_view(tail).substr(first, end - first));
}

void RunCalculation(RunServices& services, ProgramState& state) {
  Text command_text = ReadCommandTail(services.host());
  if (command_text.empty()) {
    services.console_service().PrintText(kPrompt);
    command_text = ReadInputLine(services.console_service());
    if (command_text.empty()) {
      state.run_mode = RunMode::kQuiet;
      Text empty;
      // The run ends here, so the typed mode below is set only for a line with content.
      EmitResult(services, state.run_mode, empty);
    }
    state.run_mode = RunMode::kTyped;
  }
  ParseCommand(command_text, state.operator_table, state.command);
  Text result_line = EvaluateCommand(services, state, command_text);
  EmitResult(services, state.run_mode, result_line);
}

void RunProgram(Host& host) {
  // The stop is in place before the screen is had, so that a screen that
  // cannot be had is reported.
  RunServices services(host, ScreenStart::kLater);
  ReportingStopHandler stop_handler(services);
  ScopedStopHandler installed(&stop_handler);
  services.console_service().StartScreen();
  ProgramState state;
  state.run_mode = RunMode::kCommandTail;
  BuildOperatorTable(state.operator_table);
  RunCalculation(services, state);
}

}  // namespace zambrik
