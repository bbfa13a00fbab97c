#pragma once

// The program-wide variables of one run: the run mode, the operator table
// and the parsed command.

#include <array>
#include <cstdint>

#include "console/result_output.h"
#include "core/operator.h"
#include "services/text.h"

namespace zambrik {

/// The operator words at indexes 0 to 20, filled once at start.
struct OperatorTable {
  static constexpr std::int16_t kUpperBound = kOperatorCount - 1;
  std::array<Text, kUpperBound + 1> words;
};

/// What ParseCommand finds in a command.
struct ParsedCommand {
  /// Index of the word found; 0 when none was found or it was "empty".
  std::int16_t operator_index = 0;
  /// The number at the front of the command.
  double operand_a = 0.0;
  /// The number at the front of operand_b_text.
  double operand_b = 0.0;
  /// Everything after the operator word.
  Text operand_b_text;
};

struct ProgramState {
  RunMode run_mode = RunMode::kQuiet;
  OperatorTable operator_table;
  ParsedCommand command;
};

}  // namespace zambrik
