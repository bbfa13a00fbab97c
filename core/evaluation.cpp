#include "core/evaluation.h"

#include <cstdint>

#include "console/operator_list.h"
#include "convert/binary.h"
#include "convert/hex.h"
#include "core/operator_table.h"
#include "services/number_text.h"
#include "services/numeric.h"

namespace zambrik {
namespace {

/// NumberText without its leading blank.
Text Trimmed(double x) { return TrimLeading(NumberText(x)); }

}  // namespace

Text EvaluateCommand(Runtime& runtime, ProgramState& state,
                     Text& command_text) {
  ParsedCommand& command = state.command;
  const double a = command.operand_a;
  const double b = command.operand_b;
  double result_value = 0.0;
  ResultKind kind = ResultKind::kTwoOperands;

  switch (static_cast<Operator>(command.operator_index)) {
    case Operator::kEmpty:
      kind = ResultKind::kEmpty;
      break;
    case Operator::kMinus:
      result_value = Subtract(a, b);
      break;
    case Operator::kPlus:
      result_value = Add(a, b);
      break;
    case Operator::kTimes:
    case Operator::kTimesX:
      result_value = Multiply(a, b);
      break;
    case Operator::kWholeDivide: {
      const std::int32_t whole_a = RoundToInt32(a);
      result_value = Quotient32(whole_a, RoundToInt32(b));
      break;
    }
    case Operator::kBackslashDivide:
    case Operator::kColonDivide:
      result_value = Divide(a, b);
      break;
    case Operator::kPower:
      result_value = StoreDouble(Power(a, b));
      break;
    case Operator::kSquareRoot:
      result_value = StoreDouble(SquareRoot(b));
      kind = ResultKind::kFunction;
      break;
    case Operator::kSine:
      result_value = StoreDouble(Sine(b));
      kind = ResultKind::kFunction;
      break;
    case Operator::kCosine:
      result_value = StoreDouble(Cosine(b));
      kind = ResultKind::kFunction;
      break;
    case Operator::kModulo: {
      const std::int32_t whole_a = RoundToInt32(a);
      result_value = Remainder32(whole_a, RoundToInt32(b));
      break;
    }
    case Operator::kAnd: {
      const std::int32_t whole_a = RoundToInt32(a);
      result_value = whole_a & RoundToInt32(b);
      break;
    }
    case Operator::kOr: {
      const std::int32_t whole_a = RoundToInt32(a);
      result_value = whole_a | RoundToInt32(b);
      break;
    }
    case Operator::kPi: {
      // The constants are singles; the product is kept as a double.
      constexpr float kFour = 4.0f;
      constexpr float kOne = 1.0f;
      result_value = StoreDouble(kFour * ArcTangent(kOne));
      kind = ResultKind::kConstant;
      break;
    }
    case Operator::kDecimalToBinary: {
      const std::int16_t n = RoundToInt16(RoundDown(b));
      command_text = DecimalToBinaryText(n);
      kind = ResultKind::kNumberToText;
      break;
    }
    case Operator::kBinaryToDecimal: {
      float value = 0.0f;
      result_value = BinaryTextToNumber(command.operand_b_text, value);
      kind = ResultKind::kTextToNumber;
      break;
    }
    case Operator::kDecimalToHex: {
      const std::int32_t m = RoundToInt32(RoundDown(b));
      command_text = HexText(m);
      kind = ResultKind::kNumberToText;
      break;
    }
    case Operator::kHexToDecimal: {
      double value = 0.0;
      result_value = HexTextToNumber(command.operand_b_text, value);
      kind = ResultKind::kTextToNumber;
      break;
    }
    case Operator::kOperatorList:
      ShowOperatorList(runtime, state);
  }

  const Text& word =
      state.operator_table
          .words[static_cast<std::size_t>(command.operator_index)];
  switch (kind) {
    case ResultKind::kTwoOperands:
      return NumberText(a) + ' ' + word + ' ' + Trimmed(b) + " = " +
             Trimmed(result_value);
    case ResultKind::kEmpty:
      return Text();
    case ResultKind::kFunction:
      return word + '(' + Trimmed(b) + ") =" + NumberText(result_value);
    case ResultKind::kConstant:
      return word + " =" + NumberText(result_value);
    case ResultKind::kTextToNumber:
      return word + '(' + command.operand_b_text +
             ") =" + NumberText(result_value);
    case ResultKind::kNumberToText:
      return word + '(' + Trimmed(b) + ") = " + command_text;
  }
  return Text();
}

}  // namespace zambrik
