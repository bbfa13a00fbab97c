#pragma once

#include "core/program_state.h"
#include "services/runtime.h"

namespace zambrik {

/// The forms of the result line.
enum class ResultKind : std::int16_t {
  kTwoOperands = 0,   // ' 3 + 4 = 7'
  kEmpty = 1,         // no word, or "empty"
  kFunction = 2,      // 'sqr(16) = 4'
  kConstant = 3,      // 'pi = 3.141592653589793'
  kTextToNumber = 4,  // '&h2dec(FF) = 255'
  kNumberToText = 5,  // 'dec2bin(10) = 1010'
};

/// Computes the parsed command of `state` and gives its result line, built
/// in the form its operator asks for; `command_text` then holds the text of
/// "dec2bin" and "dec2&h". For "?" it shows the operator list and ends the
/// run instead. A failing operation stops the run.
Text EvaluateCommand(Runtime& runtime, ProgramState& state, Text& command_text);

}  // namespace zambrik
