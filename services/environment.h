#pragma once

#include <cstdint>

#include "platform/host.h"
#include "services/text.h"

namespace zambrik {

/// The whole text of environment entry `index` (from 1) as stored, or the
/// empty text past the last entry; error 5 for an index outside 1 to 255.
Text EnvironmentEntry(const Host& host, std::int16_t index);

}  // namespace zambrik
