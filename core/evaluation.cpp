/*
 * Turns a parsed command into its result line. The operator index picks both a rule and the word
 * to show; the rule's operation computes the number, then its form decides how the pieces are
 * joined. A failing operation stops the run before any line is built.
 */
#include "core/evaluation.h"

#include "console/operator_list.h"
#include "core/operator_table.h"
#include "services/number_text.h"

namespace zambrik {
namespace {

/// NumberText without its leading blank.
Text Trimmed(double x) { return TrimLeading(NumberText(x)); }

}  // namespace

Text EvaluateCommand(RunServices& services, ProgramState& state,
                     Text& command_text) {
  ParsedCommand& command = state.command;
  if (static_cast<Operator>(command.operator_index) ==
      Operator::kOperatorList) {
    ShowOperatorList(services, state.operator_table.words.data(),
                     OperatorTable::kUpperBound);
  }
  const auto index = static_cast<std::size_t>(command.operator_index);
  const OperatorRule& rule = kOperatorRules[index];
  // Must run before the line is built: it fills command_text for kNumberToText and can change the
  // operand text.
  const double result_value =
      rule.operation != nullptr ? rule.operation(command, command_text) : 0.0;

  const double a = command.operand_a;
  const double b = command.operand_b;
  const Text& word = state.operator_table.words[index];
  switch (rule.form) {
    case ResultKind::kTwoOperands:
      return NumberText(a) + ' ' + word + ' ' + Trimmed(b) + " = " +
             Trimmed(result_value);
    case ResultKind::kEmpty:
      return Text();
    case ResultKind::kFunction:
      // No blank after "=": NumberText brings its own, or a minus, as in "cos(3)
      // =-.9899924966004454".
      return word + '(' + Trimmed(b) + ") =" + NumberText(result_value);
    case ResultKind::kConstant:
      return word + " =" + NumberText(result_value);
    case ResultKind::kTextToNumber:
      // Shows the digits as upper-cased by the conversion: "&h2dec ff" gives "&h2dec(FF) = 255".
      return word + '(' + command.operand_b_text +
             ") =" + NumberText(result_value);
    case ResultKind::kNumberToText:
      return word + '(' + Trimmed(b) + ") = " + command_text;
  }
  return Text();
}

}  // namespace zambrik
