#pragma once

#include <cstdint>

#include "services/run_services.h"

namespace zambrik {

/// Prints the operator words at indexes 1 to `upper_bound` of `words`, each
/// after its index in the first print zone, waits ten seconds (a key ends the
/// wait) and ends the run quietly through EmitResult with an empty line.
[[noreturn]] void ShowOperatorList(RunServices& services, const Text* words,
                                   std::int16_t upper_bound);

}  // namespace zambrik
