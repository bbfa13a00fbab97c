#include "core/parser.h"

#include <cstdint>

#include "services/number_text.h"

namespace zambrik {

void ParseCommand(Text& command, const OperatorTable& table,
                  ParsedCommand& parsed) {
  if (command.empty()) return;

  Text filtered;
  filtered.reserve(command.size());
  for (const char c : command) {
    if (c == ' ' || c == '"' || c == '\'') continue;
    filtered += (c == ',') ? '.' : c;
  }
  command = LowerCase(filtered);

  // A leading minus would be found as the "-" word; it negates operand_a
  // instead, once the number has been read.
  const bool negate = !command.empty() && command.front() == '-';
  if (negate) command.erase(0, 1);

  // The table's order decides, not the place in the text: '3*-2' finds "-"
  // before "*".
  for (std::int16_t i = 0; i <= OperatorTable::kUpperBound; ++i) {
    const Text& word = table.words[static_cast<std::size_t>(i)];
    const std::size_t p = FindText(command, word);
    if (p == 0) continue;
    const std::size_t n = command.size();
    parsed.operand_a = NumberPrefixValue(command);
    parsed.operand_b_text = MidText(command, p + word.size(), n - p);
    parsed.operand_b = NumberPrefixValue(parsed.operand_b_text);
    parsed.operator_index = i;
    if (negate) parsed.operand_a = -parsed.operand_a;
    return;
  }
  parsed.operator_index = 0;
}

}  // namespace zambrik
