#pragma once

// The end of every run that does not fail: the result line shown under the
// banner, the wait, and the line as the LogFile's whole content.

#include "core/program_state.h"
#include "platform/host.h"
#include "services/runtime.h"

namespace zambrik {

/// Trims `result_line` in place, shows it as the run mode asks (banner,
/// "Cmdline=" line in mode 1, the line, a five-second wait), writes it and CR
/// LF as the LogFile's whole content and ends the run with exit status 0.
/// Stops with error 5 when no environment entry contains "CMDLINE".
[[noreturn]] void EmitResult(Runtime& runtime, const ProgramState& state,
                             Text& result_line);

/// `text` without its leading and trailing blanks (0x20 only).
Text TrimBoth(const Text& text);

/// The text after the first "=" of the first environment entry containing
/// "CMDLINE"; error 5 when no entry up to 255 contains it.
Text FindCmdlineValue(const Host& host);

/// The LogFile's name from a command line: lower-cased, leading blanks gone,
/// cut before the first ".exe" or else the first blank, then ".txt";
/// 'ZAMBRIK 3+4' -> 'zambrik.txt', 'RUN ZAMBRIK.EXE' -> 'run zambrik.txt';
/// empty when there is neither. `command_line` is left lower-cased and
/// without leading blanks.
Text LogFileNameFromCommand(Text& command_line);

}  // namespace zambrik
