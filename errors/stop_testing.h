#pragma once

// Test support: a stop handler that throws, so a test can see which error
// stopped an operation.

#include <optional>

#include "errors/error_stop.h"

namespace zambrik {

/// Thrown by ThrowingStopHandler in place of ending the run.
struct ErrorStopped {
  ErrorCode code;
  FailurePosition position;
};

/// Throws ErrorStopped on every stop while it is installed.
class ThrowingStopHandler final : public StopHandler {
 public:
  ThrowingStopHandler() : scope_(this) {}
  [[noreturn]] void Stop(ErrorCode code, FailurePosition position) override {
    throw ErrorStopped{code, position};
  }

 private:
  ScopedStopHandler scope_;
};

/// Runs `action`; gives the code it stopped with, or nothing when it returned.
template <typename Action>
std::optional<ErrorCode> StopCodeOf(Action&& action) {
  ThrowingStopHandler handler;
  try {
    action();
  } catch (const ErrorStopped& stopped) {
    return stopped.code;
  }
  return std::nullopt;
}

}  // namespace zambrik
