#include "errors/error_stop.h"

#include <cstdlib>

namespace zambrik {
namespace {

StopHandler* installed_handler = nullptr;

}  // namespace

ScopedStopHandler::ScopedStopHandler(StopHandler* handler)
    : previous_(installed_handler) {
  installed_handler = handler;
}

ScopedStopHandler::~ScopedStopHandler() { installed_handler = previous_; }

void ErrorStop(ErrorCode code, FailurePlace place) {
  // A stop with no handler installed is a fault of the program's own set-up.
  if (installed_handler == nullptr) std::abort();
  installed_handler->Stop(code, PositionOf(place));
  std::abort();  // a handler does not come back
}

}  // namespace zambrik
