#pragma once

#include "core/program_state.h"
#include "platform/host.h"
#include "services/run_services.h"

namespace zambrik {

/// The command tail as the host gives it, leading blanks skipped, cut at the
/// first CR or NUL, 'a'..'z' upper-cased.
/// '   3+4' -> '3+4', 'sqr 16' -> 'SQR 16', '3+4   ' -> '3+4   '.
Text ReadCommandTail(const Host& host);

/// Takes the command from the tail or, when that is empty, from the prompt,
/// parses and evaluates it and hands the result line to EmitResult. Ends the
/// run on every path.
[[noreturn]] void RunCalculation(RunServices& services, ProgramState& state);

/// One whole run of the program on `host`: its entry. Every path ends the
/// process through the host.
[[noreturn]] void RunProgram(Host& host);

}  // namespace zambrik
