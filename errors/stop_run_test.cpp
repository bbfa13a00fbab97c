#include "errors/stop_run.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cstdint>
#include <string>

#include "errors/error_code.h"
#include "errors/error_stop.h"
#include "errors/stop_testing.h"

namespace zambrik {
namespace {

const std::string kOverflowReport =
    "\r\n\x9A"
    "berlauf in Zeile 450 von Modul ZAMBRIK  an Adresse 001F:052A\r\n";
/// The key prompt, the key awaited (written "[key]"), the line end.
const std::string kPromptAndKey =
    "\r\nBeliebige Taste zum Fortsetzen dr\x81"
    "cken[key]\r\n";

/// Thrown where the stop ends the process.
struct Ended {
  int status;
};

/// The services a stop ends through, recorded: the bytes written in order,
/// "[key]" where a key was awaited.
class RecordingStopServices final : public StopServices {
 public:
  bool interactive = false;
  std::string written;
  int key_waits = 0;

  void WriteReport(std::string_view bytes) override { written += bytes; }
  bool ConsoleIsInteractive() const override { return interactive; }
  void WaitForPromptKey() override {
    ++key_waits;
    written += "[key]";
  }

 protected:
  void CarryOutEndProcess(int status) override { throw Ended{status}; }
};

/// Stops a run through `services` the way a failing operation does; gives
/// the exit status, or -1 when the stop came back.
int StopOn(RecordingStopServices& services, ErrorCode code,
           FailurePosition position = {0x1F, 0x52A}) {
  ReportingStopHandler handler(services);
  try {
    handler.Stop(code, position);
  } catch (const Ended& ended) {
    return ended.status;
  }
  return -1;
}

TEST(ReportingStopHandlerTest, RedirectedRunGetsTheReportAndNoPrompt) {
  RecordingStopServices services;
  EXPECT_EQ(StopOn(services, ErrorCode::kOverflow), 6);
  EXPECT_EQ(services.written, kOverflowReport);
  EXPECT_EQ(services.key_waits, 0);
}

TEST(ReportingStopHandlerTest, InteractiveRunWaitsForAKey) {
  RecordingStopServices services;
  services.interactive = true;
  EXPECT_EQ(StopOn(services, ErrorCode::kOverflow), 6);
  EXPECT_EQ(services.written, kOverflowReport + kPromptAndKey);
  EXPECT_EQ(services.key_waits, 1);
}

TEST(ReportingStopHandlerTest, StartUpFailureHasNoLocationAndNoPrompt) {
  RecordingStopServices services;
  services.interactive = true;
  EXPECT_EQ(StopOn(services, ErrorCode::kDosVersionTooOld), 255);
  EXPECT_EQ(services.written,
            "\r\nDOS 2.10 oder h\x94here Version erforderlich\r\n");
  EXPECT_EQ(services.key_waits, 0);
}

TEST(ReportingStopHandlerTest, ClassCodeAsksForAKeyAndEndsWith255) {
  RecordingStopServices services;
  services.interactive = true;
  EXPECT_EQ(StopOn(services, ErrorCode::kOutOfStackSpace, {0, 0x10}), 255);
  EXPECT_EQ(services.written,
            "\r\nAu\xE1"
            "erhalb des Stapelbereichs in Zeile 450 von Modul ZAMBRIK  "
            "an Adresse 0000:0010\r\n" +
                kPromptAndKey);
  EXPECT_EQ(services.key_waits, 1);
}

TEST(ReportingStopHandlerTest, ResetsTheFloatingPointState) {
  // A stop often comes straight from a failed operation: its flags and a
  // changed rounding must not carry over into whatever runs at the end.
#if !defined(FE_DIVBYZERO) || !defined(FE_UPWARD)
  GTEST_SKIP() << "no floating-point status flags or roundings here "
                  "(WebAssembly has neither)";
#else
  RecordingStopServices services;
  std::feraiseexcept(FE_DIVBYZERO | FE_OVERFLOW | FE_INEXACT);
  std::fesetround(FE_UPWARD);
  StopOn(services, ErrorCode::kDivisionByZero);
  const int flags = std::fetestexcept(FE_ALL_EXCEPT);
  const int rounding = std::fegetround();
  std::feclearexcept(FE_ALL_EXCEPT);
  std::fesetround(FE_TONEAREST);
  EXPECT_EQ(flags, 0);
  EXPECT_EQ(rounding, FE_TONEAREST);
#endif
}

TEST(BaseLibraryStopTest, ReportWithoutPositionOrPrompt) {
  RecordingStopServices services;
  services.interactive = true;
  int status = -1;
  try {
    BaseLibraryStop(services, 0x02);
  } catch (const Ended& ended) {
    status = ended.status;
  }
  EXPECT_EQ(status, 255);
  EXPECT_EQ(services.written,
            "\r\nLaufzeitfehler R6002\r\n- Gleitkomma nicht geladen\r\n");
  EXPECT_EQ(services.key_waits, 0);
}

// --- The failure position -------------------------------------------------

// The stop shows the fixed position of the place that names it, through the
// handler installed, whichever place that is.
TEST(FailurePositionTest, TheStopCarriesThePositionOfItsPlace) {
  for (const FailurePlace place : kFailurePlaces) {
    SCOPED_TRACE(static_cast<int>(place));
    ThrowingStopHandler handler;
    try {
      ErrorStop(ErrorCode::kOverflow, place);
      ADD_FAILURE() << "the stop came back";
    } catch (const ErrorStopped& stopped) {
      EXPECT_EQ(stopped.code, ErrorCode::kOverflow);
      EXPECT_EQ(stopped.position.segment, PositionOf(place).segment);
      EXPECT_EQ(stopped.position.offset, PositionOf(place).offset);
    }
  }
}

// The whole report line of a place's stop, as every host shows it.
TEST(FailurePositionTest, TheReportShowsThePlacesPosition) {
  RecordingStopServices services;
  EXPECT_EQ(StopOn(services, ErrorCode::kDivisionByZero,
                   PositionOf(FailurePlace::kDivide)),
            11);
  EXPECT_EQ(services.written,
            "\r\nDivision durch Null in Zeile 450 von Modul ZAMBRIK  an "
            "Adresse 0004:0080\r\n");
}

}  // namespace
}  // namespace zambrik
