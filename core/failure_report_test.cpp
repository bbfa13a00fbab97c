// Whole runs that fail, on the simulated machine: each stops at the place
// of its failing operation, and the report line shows that place's fixed
// position.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/run_testing.h"
#include "errors/error_stop.h"

namespace zambrik {
namespace {

// The address in the expected line comes from PositionOf, so a case names only its place. These
// tests pin which place a run reports, not the numbers behind it.
std::string ReportLine(const std::string& message, FailurePlace place) {
  const FailurePosition position = PositionOf(place);
  // Four digits, a colon, four digits and the ending NUL take 10 chars. %04X sets only a minimum
  // width, so it is snprintf's size limit that would keep a longer number inside the buffer.
  char shown[16];
  std::snprintf(shown, sizeof shown, "%04X:%04X", position.segment,
                position.offset);
  return "\r\n" + message + " in Zeile 450 von Modul ZAMBRIK  an Adresse " +
         shown + "\r\n";
}

const std::string kIllegal = "Unzul\x84ssiger Funktionsaufruf";
// The literal is split because a hex escape takes in every hex digit that follows: unsplit, 9Abe
// would be read as one number. In the other messages the "s" or "g" after \x84 ends the escape.
const std::string kOverflow =
    "\x9A"
    "berlauf";
const std::string kByZero = "Division durch Null";
const std::string kMismatch = "Unvertr\x84gliche Datentypen";

TEST(FailureReport, EachFailingCommandStopsAtItsPlace) {
  // The backslash divides doubles and the slash whole numbers, so 7\0 stops at kDivide but 7/0 at
  // kQuotient32. Negative operands are written &hffff, which reads as -1, because "sqr -1" would
  // be parsed as the "-" word with A 0 and B 1. 10^308.3 is about 2.0e308 and stops only when it
  // is stored as a double, whose limit is about 1.8e308.
  const struct {
    const char* command;
    int status;
    std::string message;
    FailurePlace place;
  } kCases[] = {
      {"7\\0", 11, kByZero, FailurePlace::kDivide},
      {"0\\0", 6, kOverflow, FailurePlace::kDivide},
      {"1d308*10", 6, kOverflow, FailurePlace::kMultiply},
      {"1d308+1d308", 6, kOverflow, FailurePlace::kAdd},
      {"-1d308-1d308", 6, kOverflow, FailurePlace::kSubtract},
      {"7/0", 11, kByZero, FailurePlace::kQuotient32},
      {"7 mod 0", 11, kByZero, FailurePlace::kRemainder32},
      {"dec2bin 40000", 6, kOverflow, FailurePlace::kRoundToInt16},
      {"bin2dec 1111111111111111", 6, kOverflow, FailurePlace::kRoundToInt16},
      {"1e10/2", 6, kOverflow, FailurePlace::kRoundToInt32},
      {"dec2&h 1e10", 6, kOverflow, FailurePlace::kRoundToInt32},
      {"10^308.3", 6, kOverflow, FailurePlace::kStoreDouble},
      {"2^40000", 6, kOverflow, FailurePlace::kPowerBeyondRange},
      {"2^20000", 6, kOverflow, FailurePlace::kPowerResult},
      {"0^&hffff", 5, kIllegal, FailurePlace::kPowerOfZero},
      {"&hffff^0.5", 5, kIllegal, FailurePlace::kPowerOfNegativeBase},
      {"sqr &hffff", 5, kIllegal, FailurePlace::kSquareRoot},
      {"sin 1e10", 5, kIllegal, FailurePlace::kSine},
      {"cos 1e10", 5, kIllegal, FailurePlace::kCosine},
      {"1e400+1", 6, kOverflow, FailurePlace::kDecimalBeyondDouble},
      {"1.8d308\\1", 6, kOverflow, FailurePlace::kDecimalAtDoubleLimit},
      {"40000%+1", 13, kMismatch, FailurePlace::kDecimalInt16Suffix},
      {"3e9&+1", 13, kMismatch, FailurePlace::kDecimalInt32Suffix},
      {"&h10000%+1", 13, kMismatch, FailurePlace::kBasedInt16Suffix},
      {"&h100000000&+1", 13, kMismatch, FailurePlace::kBasedInt32Suffix},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.command);
    SimulatedMachine machine;
    machine.command_tail = c.command;
    // Without a CMDLINE entry, a command that got through to EmitResult would stop there with
    // error 5, the status and message of the kIllegal cases.
    machine.environment = {"CMDLINE=zambrik"};
    EXPECT_EQ(RunOn(machine), c.status);
    // Comparing the whole output also proves that nothing, not even the banner, was shown ahead of
    // the report.
    EXPECT_EQ(machine.output, ReportLine(c.message, c.place));
  }
}

// The stops of the environment and of the log file come after what the run
// shows, at the places of the services that refuse.
TEST(FailureReport, ServiceStopsAtTheirPlaces) {
  const std::string shown =
      "ZAMBRIK  Output also in zambrik.txt\r\nCmdline=zambrik\r\n"
      "3 + 4 = 7\r\n";
  const struct {
    const char* name;
    std::vector<std::string> environment;
    // The entries count by position: the second refuses the open, the third the writing out, the
    // fourth the commit.
    FileFaults faults;
    std::string before;  // what the run shows before the report
    int status;
    std::string message;
    FailurePlace place;
  } kCases[] = {
      {"no CMDLINE",
       {"PATH=/bin"},
       {},
       "",
       5,
       kIllegal,
       FailurePlace::kEnvironmentIndex},
      {"a name no DOS path may hold",
       {"CMDLINE=a+b 3"},
       {},
       "ZAMBRIK  Output also in a+b.txt\r\nCmdline=a+b 3\r\n3 + 4 = 7\r\n",
       64,
       "Unzul\x84ssiger Dateiname",
       FailurePlace::kOpenDosName},
      {"the directory missing",
       {"CMDLINE=zambrik"},
       {FileError::kNone, FileError::kPathNotFound},
       shown,
       76,
       "Pfad nicht gefunden",
       FailurePlace::kOpenFile},
      {"the disk full while writing out",
       {"CMDLINE=zambrik"},
       {FileError::kNone, FileError::kNone, FileError::kDiskFull},
       shown,
       61,
       "Diskette/Festplatte voll",
       FailurePlace::kWriteOutFile},
      {"the new content refused at the end",
       {"CMDLINE=zambrik"},
       {FileError::kNone, FileError::kNone, FileError::kNone,
        FileError::kPathFileAccessError},
       shown,
       75,
       "Pfad-/Datei-Zugriffsfehler",
       FailurePlace::kCommitFile},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    SimulatedMachine machine;
    // The sum itself succeeds, so a stop can come only from the environment or the log file.
    machine.command_tail = "3+4";
    machine.environment = c.environment;
    machine.file_faults = c.faults;
    EXPECT_EQ(RunOn(machine), c.status);
    EXPECT_EQ(machine.output, c.before + ReportLine(c.message, c.place));
  }
}

}  // namespace
}  // namespace zambrik
