#include "errors/error_stop.h"

#include <cstdint>
#include <cstdlib>

#include "platform/program_image.h"

namespace zambrik {
namespace {

StopHandler* installed_handler = nullptr;

}  // namespace

FailurePosition PositionOfAddress(const void* address) {
  const auto distance =
      reinterpret_cast<std::uintptr_t>(address) - ProgramImageStart();
  return FailurePosition{static_cast<std::uint16_t>(distance >> 16),
                         static_cast<std::uint16_t>(distance)};
}

ScopedStopHandler::ScopedStopHandler(StopHandler* handler)
    : previous_(installed_handler) {
  installed_handler = handler;
}

ScopedStopHandler::~ScopedStopHandler() { installed_handler = previous_; }

void ErrorStop(ErrorCode code, const void* return_address) {
  ErrorStopAt(code, PositionOfAddress(return_address));
}

void ErrorStopAt(ErrorCode code, FailurePosition position) {
  // A stop with no handler installed is a fault of the program's own set-up.
  if (installed_handler == nullptr) std::abort();
  installed_handler->Stop(code, position);
  std::abort();  // a handler does not come back
}

}  // namespace zambrik
