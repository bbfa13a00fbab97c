#pragma once

// The Windows console of a run: the screen buffer that the screen model's
// changes are carried out on, and the keyboard, read as key records. What
// the run changes (the input and output modes, the cursor) is given back at
// its end.
//
// The keyboard is the console's input (CONIN$), whether or not standard
// input is redirected, as the terminal is on a POSIX host. Keys that have
// arrived are moved from the console into the console's own queue, where
// they wait for the key poll; so a wait for a new key sleeps in
// WaitForSingleObject while keys typed before it are waiting.

#include <cstdint>
#include <deque>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/screen_change.h"
#include "platform/windows_console_renderer.h"
#include "platform/windows_keys.h"

namespace zambrik {

/// The screen as the console's window shows it at the start: its size,
/// fixed for the run, and the cursor's place in it (from 1).
struct ConsoleScreen {
  std::int16_t rows = 25;
  std::int16_t width = 80;
  ScreenPosition cursor{25, 1};
};

class WindowsConsole {
 public:
  WindowsConsole() = default;
  ~WindowsConsole() { Restore(); }
  WindowsConsole(const WindowsConsole&) = delete;
  WindowsConsole& operator=(const WindowsConsole&) = delete;

  /// Takes the screen over on `output` (a console's screen buffer): its
  /// window's size and the cursor, relative to the window.
  ConsoleScreen StartScreen(void* output);

  /// Carries out the screen model's changes, then puts the cursor at
  /// `cursor`.
  void Draw(const std::vector<ScreenChange>& changes, ScreenPosition cursor);

  /// Writes the report's code page 437 bytes the way DOS wrote characters,
  /// over the whole screen from `cursor`, which is left where they end.
  void WriteReport(std::string_view bytes, ScreenPosition& cursor);

  /// The next key, without waiting for one to come.
  std::optional<PcKey> ReadKey();

  /// Waits until `deadline` on MonotonicMilliseconds, or until a key comes
  /// beyond those already waiting; that key stays for ReadKey. Whether one
  /// came. Without a console no key can come.
  bool WaitForNewKey(std::int64_t deadline);

  /// Waits until a key is there or `milliseconds` have passed.
  void AwaitInput(int milliseconds);

  /// Discards the keys typed ahead, then waits for one whole key.
  void DiscardAndReadKey();

  /// Gives the console its modes back and puts its cursor where the screen
  /// model had it. Safe to call more than once.
  void Restore();

 private:
  /// Opens the keyboard and sets its mode, once. Whether there is one.
  bool AcquireKeyboard();
  /// Moves every key record that has arrived into `keys_`; how many keys
  /// that added.
  std::size_t MoveArrivedKeys();
  void Carry(const std::vector<ConsoleOperation>& operations);

  void* output_ = nullptr;
  void* input_ = nullptr;
  bool keyboard_tried_ = false;
  std::uint32_t saved_input_mode_ = 0;
  std::uint32_t saved_output_mode_ = 0;
  bool input_mode_changed_ = false;
  bool output_mode_changed_ = false;
  std::uint16_t attributes_ = 0;
  std::int16_t rows_ = 25;
  std::int16_t width_ = 80;
  CellCoord origin_{};
  ScreenPosition cursor_{};
  std::deque<PcKey> keys_;
};

/// The milliseconds of a monotonic clock.
std::int64_t MonotonicMilliseconds();

}  // namespace zambrik
