// A whole run of the program on the simulated machine, everything it is
// given taken from the input: the arguments or the keys typed at the prompt
// and when they come, redirected standard input, which of standard input and
// output is the console, the screen's size and the start cursor, the
// environment, an old LogFile (or a directory in its place) and the faults
// the file system meets.
//
// The input is read with libFuzzer's FuzzedDataProvider: the texts from its
// front, the numbers from its back, one byte each, in this order:
//   back   flags: 1 input is the console, 2 output is the console, 4 the
//          command is typed (keys) instead of given as arguments, 8 the
//          first environment entry is prefixed with "CMDLINE=", 16 an old
//          'zambrik.txt' is there, 32 a directory stands in its place
//          (opening it fails as access denied), 64 writing the LogFile
//          takes no bytes (disk full);
//          the failure of opening or creating the LogFile (index into
//          kOpenFaults), of writing it or putting it in place
//          (kWriteFaults); rows (2 to 60), columns (1 to 200), the start
//          cursor's row and column; the number of environment entries (0 to
//          4), of arguments (0 to 3), of keys (0 to 32); then for each key
//          the ticks since the one before.
//   front  each environment entry, each argument, each key's bytes as a
//          terminal sends them (taken as the PC key they stand for), the old
//          LogFile's content, the redirected standard input: each as
//          FuzzedDataProvider's random-length strings ("\" ends one, "\\" is
//          a backslash).
//
// What every run must keep, whatever it is given: it ends (never comes back
// from RunProgram), with status 0, the error number 1 to 255, or waiting for
// a key that never comes; the cursor stays on the screen; a run that stops
// leaves every file as it was; and a LogFile it writes holds one whole line,
// ended by CR LF.
//
// With ZAMBRIK_FUZZ_SHOW set in the environment, each run shows its exit
// status, output, screen and files on standard error.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "core/run_testing.h"
#include "platform/posix/keys.h"
#include "platform/simulated/machine.h"
#include "services/timer.h"

namespace zambrik {
namespace {

constexpr FileError kOpenFaults[] = {FileError::kNone,
                                     FileError::kTooManyFiles,
                                     FileError::kPathNotFound,
                                     FileError::kPathFileAccessError,
                                     FileError::kPermissionDenied,
                                     FileError::kDeviceIoError,
                                     FileError::kBadFileName,
                                     FileError::kFileNotFound};
/// The first half fails the writing, the second putting the file in place.
constexpr FileError kWriteFaults[] = {FileError::kNone,
                                      FileError::kDiskFull,
                                      FileError::kDeviceIoError,
                                      FileError::kPathFileAccessError,
                                      FileError::kPermissionDenied,
                                      FileError::kNone,
                                      FileError::kDiskFull,
                                      FileError::kDeviceIoError,
                                      FileError::kPathFileAccessError,
                                      FileError::kPermissionDenied};
constexpr std::size_t kWriteStepFaults = std::size(kWriteFaults) / 2;

enum Flags : unsigned {
  kInputIsConsole = 1,
  kOutputIsConsole = 2,
  kTyped = 4,
  kCmdlinePrefix = 8,
  kOldLogFile = 16,
  kLogFileIsDirectory = 32,
  kShortWrite = 64,
};

[[noreturn]] void Fault(const char* what) {
  std::fprintf(stderr, "run_fuzzer: %s\n", what);
  std::abort();
}

}  // namespace
}  // namespace zambrik

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  using namespace zambrik;
  FuzzedDataProvider input(data, size);
  SimulatedMachine machine;

  const unsigned flags = input.ConsumeIntegral<std::uint8_t>();
  machine.input_is_console = (flags & kInputIsConsole) != 0;
  machine.output_is_console = (flags & kOutputIsConsole) != 0;
  const FileError open_fault =
      kOpenFaults[input.ConsumeIntegralInRange<std::size_t>(
          0, std::size(kOpenFaults) - 1)];
  machine.file_faults.open = open_fault;
  machine.file_faults.create = open_fault;
  const std::size_t write_fault =
      input.ConsumeIntegralInRange<std::size_t>(0, std::size(kWriteFaults) - 1);
  if (write_fault < kWriteStepFaults) {
    machine.file_faults.write = kWriteFaults[write_fault];
  } else {
    machine.file_faults.commit = kWriteFaults[write_fault];
  }
  if ((flags & kShortWrite) != 0)
    machine.file_faults.write = FileError::kDiskFull;
  if ((flags & kLogFileIsDirectory) != 0) {
    machine.file_faults.open = FileError::kPathFileAccessError;
  }
  machine.screen_rows = input.ConsumeIntegralInRange<std::int16_t>(2, 60);
  machine.screen_width = input.ConsumeIntegralInRange<std::int16_t>(1, 200);
  machine.start_cursor.row =
      input.ConsumeIntegralInRange<std::int16_t>(1, machine.screen_rows);
  machine.start_cursor.column =
      input.ConsumeIntegralInRange<std::int16_t>(1, machine.screen_width);
  const int entries = input.ConsumeIntegralInRange(0, 4);
  const int arguments = input.ConsumeIntegralInRange(0, 3);
  const int keys =
      (flags & kTyped) != 0 ? input.ConsumeIntegralInRange(0, 32) : 0;
  for (int i = 0; i < entries; ++i) {
    machine.environment.push_back(input.ConsumeRandomLengthString(80));
  }
  if ((flags & kCmdlinePrefix) != 0) {
    if (machine.environment.empty()) machine.environment.emplace_back();
    machine.environment.front().insert(0, "CMDLINE=");
  }
  if ((flags & kTyped) == 0) {
    // The command tail as a shell gives it: the arguments joined by blanks.
    for (int i = 0; i < arguments; ++i) {
      if (i > 0) machine.command_tail += ' ';
      machine.command_tail += input.ConsumeRandomLengthString(40);
    }
  }
  std::int64_t ticks = 0;
  for (int i = 0; i < keys; ++i) {
    ticks += input.ConsumeIntegral<std::uint8_t>();
    const std::string bytes = input.ConsumeRandomLengthString(8);
    const DecodedKey decoded = DecodeKey(bytes, false);
    if (decoded.status == DecodedKey::Status::kKey) {
      machine.keys.push_back(ScriptedKey{TickDuration(ticks), decoded.key});
    }
  }
  const std::string old_log = input.ConsumeRandomLengthString(16);
  machine.input = input.ConsumeRandomLengthString(64);
  if ((flags & kOldLogFile) != 0) machine.WriteFile("zambrik.txt", old_log);
  const std::map<std::string, std::string> files_before = machine.files;

  const int status = RunOn(machine);
  if (std::getenv("ZAMBRIK_FUZZ_SHOW") != nullptr) {
    // To see what an input does: the run's status, output, screen and files.
    std::fprintf(stderr, "status %d\n--- output\n%s\n--- screen\n", status,
                 machine.output.c_str());
    for (int row = 1; row <= static_cast<int>(machine.screen.size()); ++row) {
      std::fprintf(stderr, "%2d|%s\n", row, machine.ScreenRow(row).c_str());
    }
    for (const auto& [name, content] : machine.files) {
      std::fprintf(stderr, "--- file %s\n%s\n", name.c_str(), content.c_str());
    }
  }
  if (status != 0 && status != kNoMoreKeys && (status < 1 || status > 255)) {
    Fault("the run ended with a status out of range, or did not end");
  }
  if (machine.output_is_console && !machine.screen.empty() &&
      (machine.cursor.row < 1 || machine.cursor.row > machine.screen_rows ||
       machine.cursor.column < 1 ||
       machine.cursor.column > machine.screen_width)) {
    Fault("the cursor left the screen");
  }
  if (status != 0 && machine.files != files_before) {
    Fault("a run that stopped changed a file");
  }
  for (const auto& [name, content] : machine.files) {
    const auto before = files_before.find(name);
    if (before != files_before.end() && before->second == content) continue;
    if (content.size() < 2 ||
        content.compare(content.size() - 2, 2, "\r\n") != 0 ||
        content.find('\r') != content.size() - 2) {
      Fault("a LogFile written holds no single whole line");
    }
  }
  return 0;
}
