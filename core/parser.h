#pragma once

#include "core/program_state.h"

namespace zambrik {

/// Cleans `command` in place (drops blanks and quotes, turns commas into
/// points, lower-cases) and finds the first operator word of the table that
/// occurs anywhere in it; sets `parsed` from the number in front of the text
/// and the text after the word. An empty command changes nothing; a command
/// without a word sets only the operator index, to 0.
/// '3*-2' -> "-" (index 1) wins over "*", A 3, B text '2'.
void ParseCommand(Text& command, const OperatorTable& table,
                  ParsedCommand& parsed);

}  // namespace zambrik
