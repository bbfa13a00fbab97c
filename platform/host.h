#pragma once

// The narrow interface below the program's services: everything the program
// takes from or gives to the machine it runs on. One implementation drives a
// real POSIX terminal and file system; the simulated machine serves tests.
// Texts crossing it are UTF-8 on the host side.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/screen_change.h"

namespace zambrik {

/// Which step of putting out the LogFile a file failure happened in; the
/// error number depends on it.
enum class FileStep {
  kOpen,    // opening an existing file for writing
  kCreate,  // creating a file that did not exist
  kWrite,   // writing the bytes out and putting the file in place
};

/// The outcome of a file operation: 0, or the errno value of the failure and
/// the step it happened in. `short_write` marks a write that took fewer bytes
/// than asked without an errno.
struct FileStatus {
  int error = 0;
  FileStep step = FileStep::kOpen;
  bool short_write = false;

  bool ok() const { return error == 0 && !short_write; }
};

/// The screen of a run whose standard output is the terminal: its size,
/// fixed for the run, and where the cursor stood at the start.
struct ScreenGeometry {
  std::int16_t rows = 25;
  std::int16_t width = 80;
  ScreenPosition cursor{25, 1};
};

/// An output file being written: its new content goes somewhere the old
/// content is not touched until `CommitOutputFile` puts it in place.
using OutputFileId = int;

class Host {
 public:
  virtual ~Host() = default;

  /// The program's arguments after its name, as given (UTF-8).
  virtual std::size_t ArgumentCount() const = 0;
  virtual std::string_view Argument(std::size_t index) const = 0;

  /// The process environment, entries in stored order, from index 0 (UTF-8).
  virtual std::size_t EnvironmentCount() const = 0;
  virtual std::string_view EnvironmentAt(std::size_t index) const = 0;

  /// Whether standard input / standard output is a terminal.
  virtual bool InputIsConsole() const = 0;
  virtual bool OutputIsConsole() const = 0;

  /// Takes over the terminal for the screen (standard output a terminal) and
  /// tells its size and the cursor's position. Called once, at the start.
  virtual ScreenGeometry StartScreen() = 0;

  /// Carries out the screen model's changes, then puts the cursor at
  /// `cursor`.
  virtual void DrawScreen(const std::vector<ScreenChange>& changes,
                          ScreenPosition cursor) = 0;

  /// One key from the keyboard, without waiting for one to come: its text in
  /// code page 437 (one character, or the character 0 and a scan code), or
  /// the empty text when no key is waiting.
  virtual std::string ReadConsoleKey() = 0;

  /// Lets up to `milliseconds` pass, less when a key comes: for a key poll
  /// that keeps finding nothing.
  virtual void IdleForKey(int milliseconds) = 0;

  /// Writes bytes to standard output as they are. Output to a closed pipe is
  /// dropped and the run goes on.
  virtual void WriteOutput(std::string_view bytes) = 0;

  /// Writes the error report's bytes the way DOS wrote characters, one after
  /// another with no translation, past the screen's own bookkeeping.
  virtual void WriteReport(std::string_view bytes) = 0;

  /// The key prompt's wait: discards keys typed ahead, then waits for one
  /// whole key, which is not echoed.
  virtual void AwaitKeyPress() = 0;

  /// The next byte of redirected standard input, or -1 when none is left.
  virtual int ReadInputByte() = 0;

  /// Waits `ticks` PC timer ticks (65536 / 1193182 s each), or without limit
  /// when `ticks` is 0 or less, and ends early when a new key arrives at the
  /// keyboard. The key stays unread.
  virtual void WaitTicks(std::int64_t ticks) = 0;

  /// Opens `path` (UTF-8, "/" separated) for new content. Fails as opening or
  /// creating that file would; the old content stays as it was.
  virtual FileStatus BeginOutputFile(const std::string& path,
                                     OutputFileId* id) = 0;

  /// Adds bytes to the new content of `id`.
  virtual FileStatus WriteOutputFile(OutputFileId id,
                                     std::string_view bytes) = 0;

  /// Makes the new content of `id` the file's whole content and releases it.
  virtual FileStatus CommitOutputFile(OutputFileId id) = 0;

  /// Drops the new content of `id`, leaving the file as it was.
  virtual void AbandonOutputFile(OutputFileId id) = 0;

  /// Ends the process with `status`: abandons unfinished output files, gives
  /// back what the run took over, flushes output.
  [[noreturn]] void Exit(int status) {
    EndProcess(status);
    std::abort();  // EndProcess does not come back
  }

 protected:
  /// Carries out Exit; must not return.
  virtual void EndProcess(int status) = 0;
};

}  // namespace zambrik
