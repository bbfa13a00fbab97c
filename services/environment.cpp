/*
 * Looks up the host's environment entries by index, by a word they hold or by name, converting
 * between the host's positions from 0 and the callers' indices from 1.
 */
#include "services/environment.h"

#include <string>

#include "errors/error_stop.h"

namespace zambrik {
namespace {

/// The environment service numbers its entries from 1 to 255.
constexpr std::int16_t kLastEntryIndex = 255;

[[noreturn]] void RefuseIndex() {
  ErrorStop(ErrorCode::kIllegalFunctionCall, FailurePlace::kEnvironmentIndex);
}

}  // namespace

Text EnvironmentEntry(const Host& host, std::int16_t index) {
  if (index < 1 || index > kLastEntryIndex) RefuseIndex();
  const auto position = static_cast<std::size_t>(index - 1);
  if (position >= host.EnvironmentCount()) return Text();
  return host.EnvironmentAt(position);
}

std::int16_t EnvironmentIndexHolding(const Host& host, std::string_view word) {
  const std::size_t found = host.FindEnvironmentEntry(word, 0);
  // A position at or past the count means no entry holds the word; position 254 passes and becomes
  // index 255, while 255 stops.
  if (found >= host.EnvironmentCount() ||
      found >= static_cast<std::size_t>(kLastEntryIndex)) {
    RefuseIndex();
  }
  return static_cast<std::int16_t>(found + 1);
}

std::optional<Text> EnvironmentValue(const Host& host, std::string_view name) {
  const std::string start = std::string(name) + "=";
  const std::size_t count = host.EnvironmentCount();
  for (std::size_t i = host.FindEnvironmentEntry(start, 0); i < count;
       i = host.FindEnvironmentEntry(start, i + 1)) {
    const Text entry = host.EnvironmentAt(i);
    // The search also finds the text further inside an entry, as in X=NAME=1 for NAME, so only a
    // match at the very start counts.
    if (entry.compare(0, start.size(), start) == 0) {
      return entry.substr(start.size());
    }
  }
  return std::nullopt;
}

}  // namespace zambrik
