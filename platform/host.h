#pragma once

// The narrow interface below the program's services: everything the program
// takes from or gives to the machine it runs on. A host carries bytes, cells,
// time and keys; every rule of the program lies above it, in services/ (the
// fit rule, the print zones, the key poll's filter, the timed waits' ticks,
// the key prompt, the error report's teletype path, the file numbers and the
// DOS name checks).
//
// Implementations: PosixHost (a POSIX terminal and file system),
// WindowsHost (the Windows console and file system), BrowserHost (a web
// page and its storage) and the SimulatedMachine (tests).
//
// Text. Every text crossing the interface is code page 437 bytes, as the
// program holds it inside. Each host converts at its own boundary: the POSIX
// host decodes UTF-8 coming in (arguments, environment, keys, redirected
// input) and encodes it going out (screen, redirected output, files, file
// names); the Windows host converts from and to UTF-16 where the system
// speaks it (command line, environment, keys, screen, file names) and
// passes the bytes of redirected input and output and of files as they are;
// the web page's host decodes the UTF-8 the page hands it (the command,
// keys) and gives the page Unicode characters for the screen and, beside a
// file's bytes, its UTF-8 for showing.
//
// Screen. With standard output the console, the program calls StartScreen
// once and then hands every change to DrawScreen: cells (code page 437
// glyphs, every byte a picture, none a control), scrolls of the text window
// (rows 1 to Rows - 1) or of the whole screen, clears of the window, the
// bell, and where the cursor stands. The host keeps no rules of its own: it
// carries the changes out in order. A whole-screen scroll comes only from the
// error report, which is written the way DOS wrote characters; a host whose
// terminal scrolls by regions (POSIX) gives the window's region back before
// it.
//
// Keys and time. ReadKey takes a key without waiting, as the PC's keyboard
// service gives it (PcKey): a character code, or 0 and the scan code of an
// extended key. The host gives every key it can see; which extended keys the
// program keeps is the key poll's rule, above. The waits are primitives on
// the host's monotonic clock (Now, in nanoseconds); how many ticks a wait
// lasts and what ends it is decided above.
//
// Files. A LogFile is written as new content that takes the old content's
// place whole only at CommitOutputFile; nothing written before that touches
// the old file. Failures come back as the program's own error numbers
// (FileError); each host maps its system's errors to them in one table.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/file_error.h"
#include "platform/pc_key.h"
#include "platform/process_end.h"
#include "platform/screen_change.h"

namespace zambrik {

/// The screen of a run whose standard output is the console: its size,
/// fixed for the run, and where the cursor stood at the start (from 1).
struct ScreenGeometry {
  std::int16_t rows = kTextModeRows;
  std::int16_t width = kTextModeWidth;
  ScreenPosition cursor{kTextModeRows, 1};
};

/// An output file being written, from BeginOutputFile until it is committed
/// or abandoned.
using OutputFileId = int;

/// The end (EndProcess, from ProcessEnd) abandons unfinished output files,
/// gives back what the run took over (the console's modes, the screen's
/// scroll region and cursor) and flushes output.
class Host : public ProcessEnd {
 public:
  virtual ~Host() = default;

  // --- What the run is given ----------------------------------------------

  /// The command tail: the text of the command line after the program's
  /// name, before the program's own rules for it (leading blanks, CR and
  /// NUL, upper case), which lie above. POSIX: the arguments joined by
  /// single blanks.
  virtual std::string CommandTail() const = 0;

  /// The process environment, entries in stored order from index 0, each
  /// whole ("NAME=value") in code page 437.
  virtual std::size_t EnvironmentCount() const = 0;
  virtual std::string EnvironmentAt(std::size_t index) const = 0;

  /// The index of the first entry from `from` on whose text holds `word`,
  /// or EnvironmentCount() when none does. `word` is printable ASCII without
  /// "?": bytes that stand for themselves in code page 437 and in what the
  /// host reads (UTF-8, UTF-16), and that no other character becomes, so a
  /// host may search its entries as they came, without converting them.
  virtual std::size_t FindEnvironmentEntry(std::string_view word,
                                           std::size_t from) const {
    const std::size_t count = EnvironmentCount();
    for (std::size_t i = from; i < count; ++i) {
      if (EnvironmentAt(i).find(word) != std::string::npos) return i;
    }
    return count;
  }

  /// Whether standard input / standard output is the console, asked once at
  /// the start.
  virtual bool InputIsConsole() const = 0;
  virtual bool OutputIsConsole() const = 0;

  // --- The screen (standard output the console) ----------------------------

  /// The console's size as StartScreen will give it, asked without taking
  /// anything over, so that the screen's memory can be had first. The
  /// cursor is not asked: it stands in column 1 of the last row here.
  virtual ScreenGeometry ScreenSize() = 0;

  /// Takes over the console for the screen and tells its size and the
  /// cursor's position. Called once, at the start, and only when standard
  /// output is the console.
  virtual ScreenGeometry StartScreen() = 0;

  /// Carries out `changes` in order, then shows the cursor at `cursor`.
  virtual void DrawScreen(const std::vector<ScreenChange>& changes,
                          ScreenPosition cursor) = 0;

  // --- Redirected standard input and output --------------------------------

  /// Writes code page 437 bytes to standard output as they are, with no
  /// line-end translation; the host encodes them at its boundary. Output to
  /// a closed pipe is dropped and the run goes on.
  virtual void WriteOutput(std::string_view bytes) = 0;

  /// The next character of redirected standard input as its code page 437
  /// byte, or -1 when none is left. Takes no more of the stream than that
  /// character (what a host reads ahead to find it, it keeps for the next
  /// call), so the rest stays for whoever reads the stream next.
  virtual int ReadInputByte() = 0;

  // --- The keyboard and the clock ------------------------------------------

  /// Takes one key if one is waiting; never waits. False when none is.
  virtual bool ReadKey(PcKey* key) = 0;

  /// Lets the processor rest while the key poll keeps finding nothing:
  /// returns when a key can be read, or sooner, after a short while of the
  /// host's choosing (the POSIX host's few milliseconds); a host that can
  /// sleep until input comes need not wake before.
  virtual void WaitBrieflyForKey() = 0;

  /// Waits, without a time limit, until a key can be read; takes nothing.
  /// False when no key can ever come (no keyboard, or it went away).
  virtual bool WaitForKey() = 0;

  /// Waits until a key is pressed, beyond those already waiting when the
  /// wait began, or until `deadline` (kNoDeadline: no limit). The key stays
  /// unread, for whoever reads next.
  virtual void WaitForNewKey(MonotonicTime deadline) = 0;

  /// Discards every key typed ahead: the keyboard's, and any the host has
  /// read from it but not given yet.
  virtual void DiscardKeys() = 0;

  /// The monotonic clock.
  virtual MonotonicTime Now() = 0;

  // --- Files -----------------------------------------------------------------

  /// Opens `name` for new content: a DOS path in code page 437, which the
  /// services have already checked for the program's own name rules. Fails
  /// as opening or creating that file would; the old content stays as it
  /// was.
  virtual FileError BeginOutputFile(std::string_view name,
                                    OutputFileId* id) = 0;

  /// Adds code page 437 bytes to the new content of `id`; the host encodes
  /// them at its boundary.
  virtual FileError WriteOutputFile(OutputFileId id,
                                    std::string_view bytes) = 0;

  /// Makes the new content of `id` the file's whole content and releases
  /// `id`, whether or not that succeeds.
  virtual FileError CommitOutputFile(OutputFileId id) = 0;

  /// Drops the new content of `id`, leaving the file as it was, and releases
  /// `id`.
  virtual void AbandonOutputFile(OutputFileId id) = 0;
};

}  // namespace zambrik
