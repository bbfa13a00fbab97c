/*
 * Ends a failed run through the services: the report goes out first, and EndProcess comes last
 * because neither stop may return.
 */
#include "errors/stop_run.h"

#include <cfenv>

#include "errors/report.h"
#include "platform/control_codes.h"

namespace zambrik {

void ReportingStopHandler::Stop(ErrorCode code, FailurePosition position) {
  // The report must not trip over what the failed operation left behind.
  std::feclearexcept(FE_ALL_EXCEPT);
  std::fesetround(FE_TONEAREST);

  services_.WriteReport(ReportText(code, position));
  if (StopAsksForKey(code) && services_.ConsoleIsInteractive()) {
    services_.WriteReport(KeyPromptText());
    services_.WaitForPromptKey();
    // The awaited key is not echoed, so this moves output off the prompt's line.
    services_.WriteReport(kLineEnd);
  }
  // Overflow gives 6; class code 0x9007 exceeds 255 and gives 255.
  services_.EndProcess(StopExitStatus(code));
}

void BaseLibraryStop(StopServices& services, std::uint8_t n) {
  services.WriteReport(BaseLayerReportText(n));
  services.EndProcess(255);
}

}  // namespace zambrik
