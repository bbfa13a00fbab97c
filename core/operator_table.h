#pragma once

#include <cstdint>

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

/// Stores the 21 operator words at their indexes, in index order.
void BuildOperatorTable(OperatorTable& table);

}  // namespace zambrik
