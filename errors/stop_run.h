#pragma once

// How a run ends after an error: the report on standard output, the key
// prompt when the run is interactive, and the end of the process.

#include <cstdint>
#include <string_view>

#include "errors/error_stop.h"
#include "platform/process_end.h"

namespace zambrik {

/// What the end of a stopped run needs of the run's services, which provide
/// it (services/run_services.h). Their EndProcess leaves files not yet
/// complete as they were.
class StopServices : public ProcessEnd {
 public:
  virtual ~StopServices() = default;

  /// Writes code page 437 bytes the way DOS wrote characters: one after
  /// another with no translation, on the screen or to redirected output.
  virtual void WriteReport(std::string_view bytes) = 0;

  /// Whether standard input and standard output are both the console.
  virtual bool ConsoleIsInteractive() const = 0;

  /// Discards the keys typed ahead, then waits for one key, unechoed.
  virtual void WaitForPromptKey() = 0;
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
