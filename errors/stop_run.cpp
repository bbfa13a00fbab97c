#include "errors/stop_run.h"

#include <cfenv>

#include "errors/report.h"
#include "platform/cp437.h"

namespace zambrik {

void ReportingStopHandler::Stop(ErrorCode code, FailurePosition position) {
  // The report must not trip over what the failed operation left behind.
  std::feclearexcept(FE_ALL_EXCEPT);
  std::fesetround(FE_TONEAREST);

  host_.WriteReport(EncodeUtf8(ReportText(code, position)));
  if (StopAsksForKey(code) && host_.InputIsConsole() &&
      host_.OutputIsConsole()) {
    host_.WriteReport(EncodeUtf8(KeyPromptText()));
    host_.AwaitKeyPress();
    host_.WriteReport("\r\n");
  }
  host_.Exit(StopExitStatus(code));
}

void BaseLibraryStop(Host& host, std::uint8_t n) {
  host.WriteReport(EncodeUtf8(BaseLayerReportText(n)));
  host.Exit(255);
}

}  // namespace zambrik
