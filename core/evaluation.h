#pragma once

#include "core/program_state.h"
#include "services/run_services.h"

namespace zambrik {

/// Computes the parsed command of `state` and gives its result line, built
/// in the form its operator asks for; `command_text` then holds the text of
/// "dec2bin" and "dec2&h". For "?" it shows the operator list and ends the
/// run instead. A failing operation stops the run.
Text EvaluateCommand(RunServices& services, ProgramState& state,
                     Text& command_text);

}  // namespace zambrik
