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
//          'zambrik.txt' is there, 32 a directory 'zambrik.txt' is there,
//          64 writing the LogFile takes no bytes (disk full);
//          the errno of opening the LogFile (index into kOpenErrors), of
//          writing it (kWriteErrors); rows (2 to 60), columns (1 to 200),
//          the start cursor's row and column; the number of environment
//          entries (0 to 4), of arguments (0 to 3), of keys (0 to 32); then
//          for each key the ticks since the one before.
//   front  each environment entry, each argument, each key's bytes, the old
//          LogFile's content, the redirected standard input: each as
//          FuzzedDataProvider's random-length strings ("\" ends one, "\\" is
//          a backslash).
//
// What every run must keep, whatever it is given: it ends (never comes back
// from RunProgram), with status 0, the error number 1 to 255, or waiting for
// a key that never comes; the cursor stays on the screen; what it writes is
// UTF-8; and no fresh file of the LogFile's replacement is left behind.
//
// With ZAMBRIK_FUZZ_SHOW set in the environment, each run shows its exit
// status, output, screen and files on standard error.
//
// A run writes only its LogFile, named by the environment: inputs whose
// LogFile would lie outside the machine's scratch directory (an absolute
// name, a ".." in it) are not run.

#include <errno.h>
#include <fuzzer/FuzzedDataProvider.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "console/result_output.h"
#include "core/run_testing.h"
#include "errors/stop_testing.h"
#include "platform/simulated_machine.h"

namespace zambrik {
namespace {

constexpr int kOpenErrors[] = {0,      EMFILE, ENFILE, ENOENT,       ENOTDIR,
                               EACCES, EPERM,  EROFS,  EISDIR,       EBUSY,
                               EIO,    ENOSPC, EINVAL, ENAMETOOLONG, ETXTBSY};
constexpr int kWriteErrors[] = {0, ENOSPC, EDQUOT, EIO, EACCES, EINVAL, EBADF};

enum Flags : unsigned {
  kInputIsConsole = 1,
  kOutputIsConsole = 2,
  kTyped = 4,
  kCmdlinePrefix = 8,
  kOldLogFile = 16,
  kLogFileIsDirectory = 32,
  kShortWrite = 64,
};

/// Whether the LogFile that the run's environment names lies inside the
/// machine's scratch directory, found the way the program finds it.
bool LogFileStaysInside(const SimulatedMachine& machine) {
  Text value;
  if (StopCodeOf([&] { value = FindCmdlineValue(machine); })) {
    return true;  // no CMDLINE: the run stops before any file
  }
  Text name = LogFileNameFromCommand(value);
  if (name.empty()) return true;
  if (name[0] == '/' || name[0] == '\\') return false;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = name.find_first_of("/\\", start);
    if (end == Text::npos) end = name.size();
    if (name.compare(start, end - start, "..") == 0) return false;
    start = end + 1;
  }
  return true;
}

bool IsUtf8(const std::string& bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    std::size_t length = 1;
    if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
    } else if (lead >= 0xE0) {
      length = lead <= 0xEF ? 3 : 0;
    } else if (lead >= 0xC2) {
      length = 2;
    } else if (lead >= 0x80) {
      length = 0;
    }
    if (length == 0 || i + length > bytes.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) {
        return false;
      }
    }
    i += length;
  }
  return true;
}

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
  machine.open_error = kOpenErrors[input.ConsumeIntegralInRange<std::size_t>(
      0, std::size(kOpenErrors) - 1)];
  machine.write_error = kWriteErrors[input.ConsumeIntegralInRange<std::size_t>(
      0, std::size(kWriteErrors) - 1)];
  machine.short_write = (flags & kShortWrite) != 0;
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
    for (int i = 0; i < arguments; ++i) {
      machine.arguments.push_back(input.ConsumeRandomLengthString(40));
    }
  }
  std::int64_t tick = 0;
  for (int i = 0; i < keys; ++i) {
    tick += input.ConsumeIntegral<std::uint8_t>();
    machine.keys.push_back(
        ScriptedKey{tick, input.ConsumeRandomLengthString(8)});
  }
  const std::string old_log = input.ConsumeRandomLengthString(16);
  machine.input = input.ConsumeRandomLengthString(64);

  if (!LogFileStaysInside(machine)) return -1;
  if ((flags & kLogFileIsDirectory) != 0) {
    ::mkdir((machine.directory() + "/zambrik.txt").c_str(), 0755);
  } else if ((flags & kOldLogFile) != 0) {
    machine.WriteFile("zambrik.txt", old_log);
  }

  const int status = RunOn(machine);
  if (std::getenv("ZAMBRIK_FUZZ_SHOW") != nullptr) {
    // To see what an input does: the run's status, output, screen and files.
    std::fprintf(stderr, "status %d\n--- output\n%s\n--- screen\n", status,
                 machine.output.c_str());
    for (int row = 1; row <= static_cast<int>(machine.screen.size()); ++row) {
      std::fprintf(stderr, "%2d|%s\n", row, machine.ScreenRow(row).c_str());
    }
    for (const std::string& name : machine.ListDirectory()) {
      std::fprintf(stderr, "--- file %s\n%s\n", name.c_str(),
                   machine.ReadFile(name).c_str());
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
  if (!IsUtf8(machine.output)) Fault("the output is not UTF-8");
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator(machine.directory())) {
    if (entry.path().filename().string().rfind(".zambrik-", 0) == 0) {
      Fault("a fresh file was left behind");
    }
  }
  return 0;
}
