#pragma once

// How a run ends after an error: the report on standard output, the key
// prompt when the run is interactive, and the end of the process.

#include <cstdint>

#include "errors/error_stop.h"
#include "platform/host.h"

namespace zambrik {

/// The stop of a real run (and of a whole run on the simulated machine):
/// writes the report through the host's report path, asks for a key when
/// standard input and output are both the console, and ends the process with
/// the error number as its exit status.
class ReportingStopHandler final : public StopHandler {
 public:
  explicit ReportingStopHandler(Host& host) : host_(host) {}
  [[noreturn]] void Stop(ErrorCode code, FailurePosition position) override;

 private:
  Host& host_;
};

/// The stop for failures of the base layer: "Laufzeitfehler " and the R60nn
/// text, no position and no key prompt, exit status 255.
[[noreturn]] void BaseLibraryStop(Host& host, std::uint8_t n);

}  // namespace zambrik
