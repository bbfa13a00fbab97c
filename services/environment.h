#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/host.h"
#include "services/text.h"

namespace zambrik {

/// The whole text of environment entry `index` (from 1) as stored, or the
/// empty text past the last entry; error 5 for an index outside 1 to 255.
Text EnvironmentEntry(const Host& host, std::int16_t index);

/// The index (from 1) of the first entry that holds `word` (printable ASCII
/// without "?"), as asking EnvironmentEntry for 1, 2, ... and searching
/// each would find it; the entries past the last are empty and hold
/// nothing, so with none among the first 255, error 5, as EnvironmentEntry
/// gives for 256. The entries are searched as the host holds them: only
/// the one found is ever converted.
std::int16_t EnvironmentIndexHolding(const Host& host, std::string_view word);

/// The value of the first entry named `name`, which begins with `name` and
/// "=", among all entries, the 255 of EnvironmentEntry and any beyond:
/// 'ZAMBRIK_WAIT=0' gives '0' for ZAMBRIK_WAIT; 'XZAMBRIK_WAIT=0' and
/// 'zambrik_wait=0' do not name it. Nothing when no entry is so named.
std::optional<Text> EnvironmentValue(const Host& host, std::string_view name);

}  // namespace zambrik
