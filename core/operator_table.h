#pragma once

#include <cstdint>
#include <string_view>

#include "core/operator.h"
#include "core/program_state.h"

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

/// One operator word, the operation it asks for and the form of its result
/// line.
struct OperatorRule {
  std::string_view word;
  ResultKind form;
  /// Computes the result value from the parsed command, or leaves the text
  /// of a conversion to a digit text in `command_text`; a failing operation
  /// stops the run. None for "empty", which has no result, and for "?",
  /// which shows the operator list instead.
  double (*operation)(ParsedCommand& command, Text& command_text);
};

/// The 21 operator words in their search order, at their indexes, as
/// core/operators.def lists them.
extern const OperatorRule kOperatorRules[kOperatorCount];

/// Stores the 21 operator words of kOperatorRules at their indexes, in index
/// order.
void BuildOperatorTable(OperatorTable& table);

}  // namespace zambrik
