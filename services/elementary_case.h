#pragma once

// One case of the generated table services/elementary_cases.h: a function,
// its arguments, the exactly rounded double it must store, and the command
// and result line of a whole run (nullptr where no command can give the
// arguments: the parser reads no negative number but "&h" ones).

namespace zambrik {

enum class ElementaryFunction { kSine, kCosine, kPower, kArcTangent, kPi };

struct ElementaryCase {
  ElementaryFunction function;
  double a;  // the argument; Power's base
  double b;  // Power's exponent
  double expected;
  const char* command;
  const char* line;
};

}  // namespace zambrik
