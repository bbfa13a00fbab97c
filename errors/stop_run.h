#pragma once

// How a run ends after an error: the report on standard output, the key
// prompt when the run is interactive, and the end of the process.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "errors/error_stop.h"

namespace zambrik {

/// What the end of a stopped run needs of the run's services, which provide
/// it (services/run_services.h).
class StopServices {
 public:
  virtual ~StopServices() = default;

  /// Writes code page 437 bytes the way DOS wrote characters: one after
  /// another with no translation, on the screen or to redirected output.
  virtual void WriteReport(std::string_view bytes) = 0;

  /// Whether standard input and standard output are both the console.
  virtual bool ConsoleIsInteractive() const = 0;

  /// Discards the keys typed ahead, then waits for one key, unechoed.
  virtual void AwaitKeyPress() = 0;

  /// Ends the process with `status`, giving back what the run took over;
  /// files not yet complete stay as they were.
  [[noreturn]] void EndRun(int status) {
    EndProcess(status);
    std::abort();  // EndProcess does not come back
  }

 protected:
  /// Carries out EndRun; must not return.
  virtual void EndProcess(int status) = 0;
};

/// The stop of a real run (and of a whole run on the simulated machine):
/// writes the report, asks for a key when standard input and output are both
/// the console, and ends the process with the error number as its exit
/// status.
class ReportingStopHandler final : public StopHandler {
 public:
  explicit ReportingStopHandler(StopServices& services) : services_(services) {}
  [[noreturn]] void Stop(ErrorCode code, FailurePosition position) override;

 private:
  StopServices& services_;
};

/// The stop for failures of the base layer: "Laufzeitfehler " and the R60nn
/// text, no position and no key prompt, exit status 255.
[[noreturn]] void BaseLibraryStop(StopServices& services, std::uint8_t n);

}  // namespace zambrik
