/*
 * Computes the results of the operator words and ties each word to its operation. An operation
 * reads the parsed command and returns a number, or leaves a digit text in command_text and
 * returns 0.0. The rules and the Operator indexes expand from one list, so the index ParseCommand
 * stores also selects the rule. BuildOperatorTable copies the words into the table that
 * ParseCommand searches.
 */
#include "core/operator_table.h"

#include "convert/binary.h"
#include "convert/hex.h"
#include "services/number_text.h"
#include "services/numeric.h"

namespace zambrik {
namespace {

// The operations. Where both operands are rounded to whole numbers, A is
// rounded first, so that its overflow is the one reported.

double Difference(ParsedCommand& c, Text&) {
  return Subtract(c.operand_a, c.operand_b);
}

double Sum(ParsedCommand& c, Text&) { return Add(c.operand_a, c.operand_b); }

double Product(ParsedCommand& c, Text&) {
  return Multiply(c.operand_a, c.operand_b);
}

double WholeQuotient(ParsedCommand& c, Text&) {
  // A gets its own statement because C++ leaves the order in which call arguments are evaluated
  // open.
  const std::int32_t whole_a = RoundToInt32(c.operand_a);
  return Quotient32(whole_a, RoundToInt32(c.operand_b));
}

double Quotient(ParsedCommand& c, Text&) {
  return Divide(c.operand_a, c.operand_b);
}

double PowerOfA(ParsedCommand& c, Text&) {
  return StoreDouble(Power(c.operand_a, c.operand_b));
}

double SquareRootOfB(ParsedCommand& c, Text&) {
  return StoreDouble(SquareRoot(c.operand_b));
}

double SineOfB(ParsedCommand& c, Text&) {
  return StoreDouble(Sine(c.operand_b));
}

double CosineOfB(ParsedCommand& c, Text&) {
  return StoreDouble(Cosine(c.operand_b));
}

double WholeRemainder(ParsedCommand& c, Text&) {
  const std::int32_t whole_a = RoundToInt32(c.operand_a);
  return Remainder32(whole_a, RoundToInt32(c.operand_b));
}

double BitwiseAnd(ParsedCommand& c, Text&) {
  const std::int32_t whole_a = RoundToInt32(c.operand_a);
  // Negative numbers take part as two's complement: -1 and 5 give 5. Every 32-bit result fits a
  // double exactly.
  return whole_a & RoundToInt32(c.operand_b);
}

double BitwiseOr(ParsedCommand& c, Text&) {
  const std::int32_t whole_a = RoundToInt32(c.operand_a);
  return whole_a | RoundToInt32(c.operand_b);
}

double Pi(ParsedCommand&, Text&) {
  // The constants are singles; the product is kept as a double.
  constexpr float kFour = 4.0f;
  constexpr float kOne = 1.0f;
  return StoreDouble(kFour * ArcTangent(kOne));
}

double BinaryTextOfB(ParsedCommand& c, Text& command_text) {
  // Rounding down comes first, so 10.7 gives the digits of 10, and 32767.9 still fits 16 bits.
  const std::int16_t n = RoundToInt16(RoundDown(c.operand_b));
  command_text = DecimalToBinaryText(n);
  return 0.0;
}

double ValueOfBinaryText(ParsedCommand& c, Text&) {
  float value = 0.0f;
  // The digits are read from the text because operand_b already holds them as a decimal number:
  // for "bin2dec 101" it is 101, not 5.
  return BinaryTextToNumber(c.operand_b_text, value);
}

double HexTextOfB(ParsedCommand& c, Text& command_text) {
  const std::int32_t m = RoundToInt32(RoundDown(c.operand_b));
  command_text = HexText(m);
  return 0.0;
}

double ValueOfHexText(ParsedCommand& c, Text&) {
  double value = 0.0;
  return HexTextToNumber(c.operand_b_text, value);
}

}  // namespace

const OperatorRule kOperatorRules[kOperatorCount] = {
#define ZAMBRIK_OPERATOR(name, word, form, operation) \
  {word, ResultKind::form, operation},
#include "core/operators.def"
};

// The array bound follows the list by itself, so only this check notices a word added or dropped.
static_assert(kOperatorCount == 21, "the program knows 21 operator words");

void BuildOperatorTable(OperatorTable& table) {
  for (std::size_t i = 0; i < table.words.size(); ++i)
    table.words[i].assign(kOperatorRules[i].word);
}

}  // namespace zambrik
