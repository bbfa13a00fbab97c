#pragma once

// The keyboard of a real run: the controlling terminal, in raw mode while
// the program uses it, given back as it was at every end.

#include <termios.h>

#include <cstdint>
#include <string>

#include "platform/pc_key.h"
#include "platform/screen_change.h"

namespace zambrik {

class Terminal {
 public:
  Terminal() = default;
  ~Terminal() { Restore(); }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  /// Opens the controlling terminal and puts it in raw mode, unless it is
  /// open already or the run is in the background (its process group is not
  /// the terminal's foreground group). Whether the keyboard can be used.
  bool Acquire();

  /// Gives the terminal its settings back. Safe in a signal handler.
  void Restore();

  /// Puts raw mode back after the run was stopped and continued. Safe in a
  /// signal handler.
  void Reacquire();

  /// Asks the terminal where the cursor stands (CSI 6 n), waiting at most
  /// `milliseconds` for the answer; keys that come first are kept. False
  /// when no answer came.
  bool AskCursor(int output_fd, int milliseconds, ScreenPosition* position);

  /// Takes one key when one is there; false when none is. Never waits for a
  /// key; a lone ESC waits a few milliseconds for the rest of a sequence.
  bool ReadKey(PcKey* key);

  /// Waits until a key is there or `milliseconds` have passed; without a
  /// keyboard only the time passes.
  void AwaitInput(int milliseconds);

  /// Waits until bytes of a key have come, at most `milliseconds` (-1: no
  /// limit), and takes them in for ReadKey. False when nothing came: the
  /// time ran out, there is no keyboard, or it hung up.
  bool AwaitKey(int milliseconds);

  /// Waits until `deadline_ns` on the monotonic clock, or until a byte
  /// beyond those already waiting arrives; that byte stays unread. Whether
  /// one arrived.
  bool WaitForNewByte(std::int64_t deadline_ns);

  /// Discards the keys typed ahead: the terminal's and those read but not
  /// taken yet.
  void DiscardTypedAhead();

 private:
  /// Moves what the terminal has into the buffer, waiting at most
  /// `milliseconds` for the first byte; whether anything came.
  bool Fill(int milliseconds);
  bool Foreground() const;

  int fd_ = -1;
  bool raw_ = false;
  termios saved_{};
  /// Bytes read from the terminal that are not a whole key yet.
  std::string buffer_;
  /// Bytes typed before raw mode was taken, not read yet. The terminal's
  /// normal mode turned their Enter into a line feed, which is put back.
  int typed_ahead_ = 0;
};

/// The monotonic clock, in nanoseconds.
std::int64_t MonotonicNanoseconds();

}  // namespace zambrik
