#include "core/operator_table.h"

namespace zambrik {

void BuildOperatorTable(OperatorTable& table) {
  static constexpr const char* kWords[OperatorTable::kUpperBound + 1] = {
      "empty", "-",  "+",       "*",       "x",      "/",      "\\",
      ":",     "^",  "sqr",     "sin",     "cos",    "mod",    "and",
      "or",    "pi", "dec2bin", "bin2dec", "dec2&h", "&h2dec", "?"};
  for (std::size_t i = 0; i < table.words.size(); ++i)
    table.words[i] = kWords[i];
}

}  // namespace zambrik
