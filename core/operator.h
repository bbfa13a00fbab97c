#pragma once

// The operators' indexes and their count, both from the one list of the
// words (core/operators.def).

#include <cstdint>

namespace zambrik {

/// The indexes of the operator words; the table order is the search order.
enum class Operator : std::int16_t {
#define ZAMBRIK_OPERATOR(name, word, form, operation) name,
#include "core/operators.def"
};

/// How many operator words there are: 21.
constexpr std::int16_t kOperatorCount = 0
#define ZAMBRIK_OPERATOR(name, word, form, operation) +1
#include "core/operators.def"
    ;

}  // namespace zambrik
