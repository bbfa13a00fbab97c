#pragma once

#include <cstdint>
#include <string_view>

#include "core/program_state.h"

namespace zambrik {

/// The indexes of the operator words; the table order is the search order.
enum class Operator : std::int16_t {
  kEmpty = 0,
  kMinus = 1,
  kPlus = 2,
  kTimes = 3,
  kTimesX = 4,
  kWholeDivide = 5,
  kBackslashDivide = 6,
  kColonDivide = 7,
  kPower = 8,
  kSquareRoot = 9,
  kSine = 10,
  kCosine = 11,
  kModulo = 12,
  kAnd = 13,
  kOr = 14,
  kPi = 15,
  kDecimalToBinary = 16,
  kBinaryToDecimal = 17,
  kDecimalToHex = 18,
  kHexToDecimal = 19,
  kOperatorList = 20,
};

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

/// The 21 operator words in their search order, at their indexes.
extern const OperatorRule kOperatorRules[OperatorTable::kUpperBound + 1];

/// Stores the 21 operator words at their indexes, in index order.
void BuildOperatorTable(OperatorTable& table);

}  // namespace zambrik
