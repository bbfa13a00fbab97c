#pragma once

#include "core/program_state.h"
#include "services/runtime.h"

namespace zambrik {

/// Prints the operator words 1 to 20, each after its index in the first print
/// zone, waits ten seconds (a key ends the wait) and ends the run quietly
/// through EmitResult with an empty line.
[[noreturn]] void ShowOperatorList(Runtime& runtime, ProgramState& state);

}  // namespace zambrik
