#include "errors/stop_run.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cstdint>
#include <string>

#include "errors/error_code.h"
#include "errors/error_stop.h"
#include "errors/stop_testing.h"
#include "platform/simulated_machine.h"

// The start of the program image, placed by the linker.
extern "C" const char __executable_start;

namespace zambrik {
namespace {

const std::string kOverflowReport =
    "\r\nÜberlauf in Zeile 450 von Modul ZAMBRIK  an Adresse 001F:052A\r\n";
const std::string kPromptAfterKey =
    "\r\nBeliebige Taste zum Fortsetzen drücken\r\n";

/// Stops a run on `machine` the way a failing operation does; gives the exit
/// status, or -1 when the stop came back.
int StopOn(SimulatedMachine& machine, ErrorCode code,
           FailurePosition position = {0x1F, 0x52A}) {
  ReportingStopHandler handler(machine);
  ScopedStopHandler scope(&handler);
  try {
    ErrorStopAt(code, position);
  } catch (const ProgramExit& exit) {
    return exit.status;
  }
  return -1;
}

TEST(ReportingStopHandlerTest, RedirectedRunGetsTheReportAndNoPrompt) {
  // Either handle redirected is enough to skip the prompt: a key could not
  // be read from a file, and a prompt in a file would only be noise.
  const struct {
    bool input_is_console;
    bool output_is_console;
  } cases[] = {{false, false}, {true, false}, {false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "input console " << c.input_is_console
                 << ", output console " << c.output_is_console);
    SimulatedMachine machine;
    machine.input_is_console = c.input_is_console;
    machine.output_is_console = c.output_is_console;
    machine.keys = {{5, "x"}};
    EXPECT_EQ(StopOn(machine, ErrorCode::kOverflow), 6);
    EXPECT_EQ(machine.output, kOverflowReport);
    EXPECT_EQ(machine.key_prompts, 0);
    EXPECT_EQ(machine.exit_status, 6);
  }
}

TEST(ReportingStopHandlerTest, InteractiveRunWaitsForAKey) {
  SimulatedMachine machine;
  machine.input_is_console = machine.output_is_console = true;
  machine.keys = {{40, "x"}};
  EXPECT_EQ(StopOn(machine, ErrorCode::kOverflow), 6);
  EXPECT_EQ(machine.output, kOverflowReport + kPromptAfterKey);
  EXPECT_EQ(machine.key_prompts, 1);
  EXPECT_EQ(machine.ticks, 40);
}

TEST(ReportingStopHandlerTest, StartUpFailureHasNoLocationAndNoPrompt) {
  SimulatedMachine machine;
  machine.input_is_console = machine.output_is_console = true;
  EXPECT_EQ(StopOn(machine, ErrorCode::kDosVersionTooOld), 255);
  EXPECT_EQ(machine.output,
            "\r\nDOS 2.10 oder höhere Version erforderlich\r\n");
  EXPECT_EQ(machine.key_prompts, 0);
}

TEST(ReportingStopHandlerTest, ClassCodeAsksForAKeyAndEndsWith255) {
  SimulatedMachine machine;
  machine.input_is_console = machine.output_is_console = true;
  EXPECT_EQ(StopOn(machine, ErrorCode::kOutOfStackSpace, {0, 0x10}), 255);
  EXPECT_EQ(machine.output,
            "\r\nAußerhalb des Stapelbereichs in Zeile 450 von Modul ZAMBRIK  "
            "an Adresse 0000:0010\r\n" +
                kPromptAfterKey);
  EXPECT_EQ(machine.key_prompts, 1);
}

TEST(ReportingStopHandlerTest, ResetsTheFloatingPointState) {
  // A stop often comes straight from a failed operation: its flags and a
  // changed rounding must not carry over into whatever runs at the end.
  SimulatedMachine machine;
  std::feraiseexcept(FE_DIVBYZERO | FE_OVERFLOW | FE_INEXACT);
  std::fesetround(FE_UPWARD);
  StopOn(machine, ErrorCode::kDivisionByZero);
  const int flags = std::fetestexcept(FE_ALL_EXCEPT);
  const int rounding = std::fegetround();
  std::feclearexcept(FE_ALL_EXCEPT);
  std::fesetround(FE_TONEAREST);
  EXPECT_EQ(flags, 0);
  EXPECT_EQ(rounding, FE_TONEAREST);
}

TEST(BaseLibraryStopTest, ReportWithoutPositionOrPrompt) {
  SimulatedMachine machine;
  machine.input_is_console = machine.output_is_console = true;
  int status = -1;
  try {
    BaseLibraryStop(machine, 0x02);
  } catch (const ProgramExit& exit) {
    status = exit.status;
  }
  EXPECT_EQ(status, 255);
  EXPECT_EQ(machine.output,
            "\r\nLaufzeitfehler R6002\r\n- Gleitkomma nicht geladen\r\n");
  EXPECT_EQ(machine.key_prompts, 0);
}

// --- The failure position -------------------------------------------------

/// The position a stop inside `action` reports.
template <typename Action>
FailurePosition StopPositionOf(Action&& action) {
  ThrowingStopHandler handler;
  try {
    action();
  } catch (const ErrorStopped& stopped) {
    return stopped.position;
  }
  ADD_FAILURE() << "the action did not stop";
  return {};
}

/// A service that fails whenever it is called, as a failing service does:
/// its own call of the stop names the place it was called from.
[[gnu::noinline, gnu::noclone]] void FailingService(ErrorCode code) {
  ErrorStop(code);
}

// Each of these holds one call of the failing service; kept out of line so
// the call sits at one place in the program however often it runs.
[[gnu::noinline, gnu::noclone]] FailurePosition StopAtFirstSite() {
  return StopPositionOf([] { FailingService(ErrorCode::kOverflow); });
}

[[gnu::noinline, gnu::noclone]] FailurePosition StopAtSecondSite() {
  return StopPositionOf([] { FailingService(ErrorCode::kDivisionByZero); });
}

std::uint32_t Flat(FailurePosition position) {
  return (std::uint32_t(position.segment) << 16) | position.offset;
}

TEST(FailurePositionTest, NamesTheCallSite) {
  const FailurePosition first = StopAtFirstSite();
  const FailurePosition again = StopAtFirstSite();
  const FailurePosition second = StopAtSecondSite();
  EXPECT_EQ(Flat(first), Flat(again));
  EXPECT_NE(Flat(first), Flat(second));
  // Distances within the program image, not raw addresses.
  EXPECT_NE(Flat(first), 0u);
}

TEST(FailurePositionTest, IsTheDistanceFromTheImageStartInTwoHalves) {
  const auto start = reinterpret_cast<std::uintptr_t>(&__executable_start);
  const FailurePosition position =
      PositionOfAddress(reinterpret_cast<const void*>(start + 0x12345));
  EXPECT_EQ(position.segment, 0x0001);
  EXPECT_EQ(position.offset, 0x2345);
}

}  // namespace
}  // namespace zambrik
