#pragma once

// The Windows console of a run: the screen buffer that the screen model's
// changes are carried out on, and the keyboard, read as key records. What
// the run changes (the input and output modes, the cursor) is given back at
// its end.
//
// The keyboard is the console's input (CONIN$), whether or not standard
// input is redirected, as the terminal is on a POSIX host. A key is taken
// from the console only when the program reads it, one key's records at a
// time, with one exception: a wait for a new key first moves the keys
// already there into the console's own queue, since the console's input is
// signalled while any record waits. Every wait sleeps in
// WaitForSingleObject; records that give no key (releases, Shift alone,
// mouse, focus and size events) are dropped as they reach the front. The
// keys still in the queue at the end go back to the console, before those
// that came after them, for whatever reads it next.

#include <atomic>
#include <cstdint>
#include <deque>
#include <vector>

#include "platform/host.h"
#include "platform/windows/console_renderer.h"
#include "platform/windows/keys.h"

namespace zambrik {

class WindowsConsole {
 public:
  WindowsConsole() = default;
  ~WindowsConsole() { Restore(); }
  WindowsConsole(const WindowsConsole&) = delete;
  WindowsConsole& operator=(const WindowsConsole&) = delete;

  /// The size of the console window of `output`, 25 x 80 when it tells
  /// none; the cursor in column 1 of the last row. Changes nothing.
  static ScreenGeometry ScreenSize(void* output);
  /// Takes the screen over on `output` (a console's screen buffer): its
  /// window's size and the cursor, relative to the window.
  ScreenGeometry StartScreen(void* output);

  /// Carries out the screen model's changes, then puts the cursor at
  /// `cursor`.
  void Draw(const std::vector<ScreenChange>& changes, ScreenPosition cursor);

  /// Takes the next key; never waits. False when none is there.
  bool ReadKey(PcKey* key);

  /// Waits, without a time limit, until a key can be read; takes nothing.
  /// False when none can come: there is no keyboard, or it went away.
  bool WaitForKey();

  /// Waits until a key comes beyond those already there, or until
  /// `deadline` (on MonotonicNanoseconds; kNoDeadline: no limit); that key
  /// stays unread. Without a keyboard only the time passes.
  void WaitForNewKey(MonotonicTime deadline);

  /// Discards the keys typed ahead: the console's and the queue's.
  void DiscardKeys();

  /// Gives the keys in the queue back to the console, the console its
  /// modes back, and puts its cursor where the screen model had it. Safe to
  /// call more than once.
  void Restore();

  /// Gives the console its modes back and puts its cursor where the screen
  /// model had it, leaving the queue alone: for the console's control
  /// handler, which runs in a thread of its own.
  void RestoreModes();

 private:
  /// Opens the keyboard and sets its mode, once. Whether there is one.
  bool AcquireKeyboard();
  /// Drops the console's records at the front that give no key; whether a
  /// key's record is at the front then.
  bool KeyAtFront();
  /// Waits until KeyAtFront or `deadline`; whether a key is at the front.
  bool WaitForKeyAtFront(MonotonicTime deadline);
  /// The key of a record with its repeat count, the further presses kept
  /// for the next reads; false for a record that gives none.
  bool TakeKey(const ConsoleKeyRecord& record, std::uint16_t repeat,
               PcKey* key);
  /// Whether the queue holds a key.
  bool QueuedKey() const;
  /// Moves every key record waiting in the console into the queue.
  void QueueWaitingKeys();
  /// Puts the queue's records back into the console before those there.
  void GiveBackQueuedKeys();
  void CarryOut(const std::vector<ConsoleOperation>& operations);

  void* output_ = nullptr;
  void* input_ = nullptr;
  bool keyboard_tried_ = false;
  std::uint32_t saved_input_mode_ = 0;
  std::uint32_t saved_output_mode_ = 0;
  // Set at the start, given back by whichever end comes first.
  std::atomic<bool> input_mode_changed_{false};
  std::atomic<bool> output_mode_changed_{false};
  std::uint16_t attributes_ = 0;
  std::int16_t rows_ = kTextModeRows;
  std::int16_t width_ = kTextModeWidth;
  CellCoord origin_{};
  /// Where the screen model has the cursor, from 1; read by the control
  /// handler's thread too. Row 0 until the screen starts.
  std::atomic<std::int16_t> cursor_row_{0};
  std::atomic<std::int16_t> cursor_column_{0};
  /// A key record moved out of the console, with its repeat count.
  struct QueuedRecord {
    ConsoleKeyRecord record;
    std::uint16_t repeat;
  };
  /// Key records moved out of the console, not read yet.
  std::deque<QueuedRecord> queued_;
  /// Further presses of the last key read, from a record's repeat count.
  std::deque<PcKey> repeats_;
};

}  // namespace zambrik
