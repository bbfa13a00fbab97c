#pragma once

#include <cstdint>

#include "errors/error_code.h"

namespace zambrik {

/// Where a failing operation sits in the program: two 16-bit halves shown as
/// 'SSSS:OOOO' after " an Adresse ".
struct FailurePosition {
  std::uint16_t segment = 0;
  std::uint16_t offset = 0;
};

/// Turns a code address into a FailurePosition: its distance from the start of
/// the program image, split into a high and a low 16-bit half, so it is the
/// same for every run of one build.
FailurePosition PositionOfAddress(const void* address);

/// What happens when a run stops on an error. The program installs one that
/// writes the report and ends the process; tests install one that throws.
class StopHandler {
 public:
  virtual ~StopHandler() = default;
  /// Must not return.
  [[noreturn]] virtual void Stop(ErrorCode code, FailurePosition position) = 0;
};

/// Installs `handler` for as long as this object lives and puts the previous
/// one back afterwards.
class ScopedStopHandler {
 public:
  explicit ScopedStopHandler(StopHandler* handler);
  ~ScopedStopHandler();
  ScopedStopHandler(const ScopedStopHandler&) = delete;
  ScopedStopHandler& operator=(const ScopedStopHandler&) = delete;

 private:
  StopHandler* previous_;
};

/// Stops the whole run with `code`. Every failing operation calls it and
/// nothing catches it in between. `return_address` defaults to the place just
/// after the call of the failing service in its caller, which the report shows
/// as the failure position.
[[noreturn]] void ErrorStop(
    ErrorCode code, const void* return_address = __builtin_return_address(0));

/// The same stop for a caller that already knows the position.
[[noreturn]] void ErrorStopAt(ErrorCode code, FailurePosition position);

}  // namespace zambrik
