#pragma once

// The end of every run that does not fail: the result line shown under the
// banner, the wait, and the line as the LogFile's whole content.

#include <cstdint>

#include "platform/host.h"
#include "services/run_services.h"

namespace zambrik {

/// How much EmitResult shows around the result line.
enum class RunMode : std::int16_t {
  kQuiet = 0,        // nothing shown, the LogFile still written
  kCommandTail = 1,  // the command came from the command tail
  kTyped = 2,        // the command was typed at the prompt
};

/// Trims `result_line` in place, shows it as `run_mode` asks (banner,
/// "Cmdline=" line in mode 1, the line, a five-second wait), writes it and CR
/// LF as the LogFile's whole content and ends the run with exit status 0.
/// Stops with error 5 when no environment entry contains "CMDLINE".
[[noreturn]] void EmitResult(RunServices& services, RunMode run_mode,
                             Text& result_line);

/// The text after the first "=" of the first environment entry containing
/// "CMDLINE"; error 5 when no entry up to 255 contains it.
Text FindCmdlineValue(const Host& host);

/// The LogFile's name from a command line. The line is lower-cased and its
/// leading blanks and tabs go; then:
///   - a line that begins with a double quote and holds a second one: the
///     name between the two, without a ".exe" at its end, then ".txt";
///     nothing when that leaves no name;
///       '"C:\my tools\zambrik.exe" 3+4' -> 'c:\my tools\zambrik.txt'
///       '"zambrik"3+4' -> 'zambrik.txt';  '"" 3+4' -> ''
///   - any other line: cut before its first ".exe", or else before its first
///     blank or tab, then ".txt"; nothing when it has neither;
///       'ZAMBRIK 3+4'            -> 'zambrik.txt'
///       'RUN ZAMBRIK.EXE'        -> 'run zambrik.txt'
///       'zambrik', a tab, '3+8 ' -> 'zambrik.txt'
///       'zambrik'                -> ''
///       '"zambrik 3+4'           -> '"zambrik.txt' (no closing quote: the
///                                   quote stays)
/// `command_line` is left lower-cased and without leading blanks and tabs.
Text LogFileNameFromCommand(Text& command_line);

}  // namespace zambrik
