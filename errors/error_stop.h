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

/// The places in the program that can stop the run, one list with their
/// positions: errors/failure_places.def.
enum class FailurePlace : std::uint8_t {
#define ZAMBRIK_FAILURE_PLACE(name, segment, offset) name,
#include "errors/failure_places.def"
};

/// Every place, in the list's order.
constexpr FailurePlace kFailurePlaces[] = {
#define ZAMBRIK_FAILURE_PLACE(name, segment, offset) FailurePlace::name,
#include "errors/failure_places.def"
};

/// The position the report shows for `place`: fixed for good, the same on
/// every host.
constexpr FailurePosition PositionOf(FailurePlace place) {
  constexpr FailurePosition kPositions[] = {
#define ZAMBRIK_FAILURE_PLACE(name, segment, offset) {segment, offset},
#include "errors/failure_places.def"
  };
  return kPositions[static_cast<std::uint8_t>(place)];
}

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

/// Stops the whole run with `code` at `place`, whose position the report
/// shows. Every failing operation calls it and nothing catches it in
/// between.
[[noreturn]] void ErrorStop(ErrorCode code, FailurePlace place);

}  // namespace zambrik
