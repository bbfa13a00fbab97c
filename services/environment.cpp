#include "services/environment.h"

#include "errors/error_stop.h"

namespace zambrik {
namespace {

/// The environment service numbers its entries from 1 to 255.
constexpr std::int16_t kLastEntryIndex = 255;

}  // namespace

Text EnvironmentEntry(const Host& host, std::int16_t index) {
  if (index < 1 || index > kLastEntryIndex) {
    ErrorStop(ErrorCode::kIllegalFunctionCall);
  }
  const auto position = static_cast<std::size_t>(index - 1);
  if (position >= host.EnvironmentCount()) return Text();
  return host.EnvironmentAt(position);
}

}  // namespace zambrik
