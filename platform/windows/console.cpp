/*
 * Draws a text screen into a Win32 console buffer and reads keys from the console's input as
 * records. StartScreen stores the output handle, the window's origin, the cell attributes and the
 * output mode, which Draw and RestoreModes rely on, so it comes before Draw. Draw has
 * ConsoleRenderer turn screen changes into operations, and CarryOut hands these to the console.
 * ReadKey takes from repeats_ first, then from queued_, then from the console, which keeps keys in
 * the order typed. Restore puts queued records back before it resets the modes and the cursor.
 */
#include "platform/windows/console.h"

#include <windows.h>

#include <algorithm>

#include "platform/clock.h"

namespace zambrik {
namespace {

// The key translation writes the Win32 values out; they must be these.
static_assert(kRightAltPressed == RIGHT_ALT_PRESSED);
static_assert(kLeftAltPressed == LEFT_ALT_PRESSED);
static_assert(kRightCtrlPressed == RIGHT_CTRL_PRESSED);
static_assert(kLeftCtrlPressed == LEFT_CTRL_PRESSED);
static_assert(kShiftPressed == SHIFT_PRESSED);
static_assert(kNumLockOn == NUMLOCK_ON);
static_assert(kScrollLockOn == SCROLLLOCK_ON);
static_assert(kCapsLockOn == CAPSLOCK_ON);
static_assert(kEnhancedKey == ENHANCED_KEY);
static_assert(static_cast<int>(VirtualKey::kCancel) == VK_CANCEL);
static_assert(static_cast<int>(VirtualKey::kBack) == VK_BACK);
static_assert(static_cast<int>(VirtualKey::kTab) == VK_TAB);
static_assert(static_cast<int>(VirtualKey::kClear) == VK_CLEAR);
static_assert(static_cast<int>(VirtualKey::kReturn) == VK_RETURN);
static_assert(static_cast<int>(VirtualKey::kShift) == VK_SHIFT);
static_assert(static_cast<int>(VirtualKey::kControl) == VK_CONTROL);
static_assert(static_cast<int>(VirtualKey::kMenu) == VK_MENU);
static_assert(static_cast<int>(VirtualKey::kPause) == VK_PAUSE);
static_assert(static_cast<int>(VirtualKey::kCapital) == VK_CAPITAL);
static_assert(static_cast<int>(VirtualKey::kEscape) == VK_ESCAPE);
static_assert(static_cast<int>(VirtualKey::kSpace) == VK_SPACE);
static_assert(static_cast<int>(VirtualKey::kPrior) == VK_PRIOR);
static_assert(static_cast<int>(VirtualKey::kNext) == VK_NEXT);
static_assert(static_cast<int>(VirtualKey::kEnd) == VK_END);
static_assert(static_cast<int>(VirtualKey::kHome) == VK_HOME);
static_assert(static_cast<int>(VirtualKey::kLeft) == VK_LEFT);
static_assert(static_cast<int>(VirtualKey::kUp) == VK_UP);
static_assert(static_cast<int>(VirtualKey::kRight) == VK_RIGHT);
static_assert(static_cast<int>(VirtualKey::kDown) == VK_DOWN);
static_assert(static_cast<int>(VirtualKey::kInsert) == VK_INSERT);
static_assert(static_cast<int>(VirtualKey::kDelete) == VK_DELETE);
static_assert(static_cast<int>(VirtualKey::kNumpad0) == VK_NUMPAD0);
static_assert(static_cast<int>(VirtualKey::kNumpad9) == VK_NUMPAD9);
static_assert(static_cast<int>(VirtualKey::kF1) == VK_F1);
static_assert(static_cast<int>(VirtualKey::kF12) == VK_F12);
static_assert(static_cast<int>(VirtualKey::kNumLock) == VK_NUMLOCK);
static_assert(static_cast<int>(VirtualKey::kScroll) == VK_SCROLL);
static_assert(static_cast<int>(VirtualKey::kOemPlus) == VK_OEM_PLUS);
static_assert(static_cast<int>(VirtualKey::kOemMinus) == VK_OEM_MINUS);

// Size of the array in QueueWaitingKeys: 70 waiting records are read as 32, 32 and 6. It is a
// DWORD so that std::min can compare it with the console's count.
constexpr DWORD kRecordsAtOnce = 32;
constexpr wchar_t kBell[] = L"\a";

// Right and bottom are inclusive on both sides, as the + 1 in the kBlank case shows.
SMALL_RECT Rect(const CellRect& block) {
  return SMALL_RECT{block.left, block.top, block.right, block.bottom};
}

COORD Coord(const CellCoord& at) { return COORD{at.x, at.y}; }

// The repeat count has no place in ConsoleKeyRecord, so callers carry it beside the record.
ConsoleKeyRecord RecordOf(const KEY_EVENT_RECORD& event) {
  return ConsoleKeyRecord{
      event.bKeyDown != 0, event.wVirtualKeyCode, event.wVirtualScanCode,
      static_cast<char16_t>(event.uChar.UnicodeChar), event.dwControlKeyState};
}

// The inverse of RecordOf, with the repeat count put back, for records that return to the console.
INPUT_RECORD InputRecordOf(const ConsoleKeyRecord& record,
                           std::uint16_t repeat) {
  INPUT_RECORD input{};
  input.EventType = KEY_EVENT;
  KEY_EVENT_RECORD& event = input.Event.KeyEvent;
  event.bKeyDown = record.key_down ? TRUE : FALSE;
  event.wRepeatCount = repeat;
  event.wVirtualKeyCode = record.virtual_key;
  event.wVirtualScanCode = record.scan_code;
  event.uChar.UnicodeChar = static_cast<WCHAR>(record.character);
  event.dwControlKeyState = record.control_state;
  return input;
}

// Event is a union, so the type must be tested before KeyEvent is read.
bool GivesKey(const INPUT_RECORD& input) {
  return input.EventType == KEY_EVENT &&
         PcKeyOfRecord(RecordOf(input.Event.KeyEvent)).has_value();
}

/// How long WaitForSingleObject waits for `deadline`: the milliseconds left,
/// rounded up, so that the wait does not end before it.
DWORD MillisecondsUntil(MonotonicTime deadline) {
  if (deadline == kNoDeadline) return INFINITE;
  const MonotonicTime left = deadline - MonotonicNanoseconds();
  if (left <= 0) return 0;
  // With 1,500,000 ns left this gives 2 ms; rounding down would give 1 and wake the caller early.
  const MonotonicTime milliseconds =
      (left + kNanosecondsPerMillisecond - 1) / kNanosecondsPerMillisecond;
  // INFINITE is the largest DWORD. A finite deadline that far off is capped one below it, or it
  // would turn into a wait without end; callers loop and ask again for the rest.
  return milliseconds >= MonotonicTime{INFINITE}
             ? INFINITE - 1
             : static_cast<DWORD>(milliseconds);
}

// The clock decides when to stop, not the return of Sleep, so a sleep that ends early is followed
// by another. With kNoDeadline this does not return.
void SleepUntil(MonotonicTime deadline) {
  for (DWORD left = MillisecondsUntil(deadline); left != 0;
       left = MillisecondsUntil(deadline)) {
    ::Sleep(left);
  }
}

}  // namespace

ScreenGeometry WindowsConsole::ScreenSize(void* output) {
  ScreenGeometry screen;
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (::GetConsoleScreenBufferInfo(output, &info)) {
    // The window's edges are inclusive: Top 100 and Bottom 124 make 25 rows.
    const int rows = info.srWindow.Bottom - info.srWindow.Top + 1;
    const int width = info.srWindow.Right - info.srWindow.Left + 1;
    // A smaller window, like a failed query, leaves the default size of ScreenGeometry in place.
    if (rows >= 2 && width >= 1) {
      screen.rows = static_cast<std::int16_t>(rows);
      screen.width = static_cast<std::int16_t>(width);
    }
  }
  // Set after the size, so that the cursor's row is the last row of whichever size was chosen.
  screen.cursor = ScreenPosition{screen.rows, 1};
  return screen;
}

ScreenGeometry WindowsConsole::StartScreen(void* output) {
  output_ = output;
  ScreenGeometry screen;
  // Stands if the query below fails; otherwise the console's real cursor replaces it.
  screen.cursor = ScreenPosition{screen.rows, 1};
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (::GetConsoleScreenBufferInfo(output_, &info)) {
    const int rows = info.srWindow.Bottom - info.srWindow.Top + 1;
    const int width = info.srWindow.Right - info.srWindow.Left + 1;
    if (rows >= 2 && width >= 1) {
      screen.rows = static_cast<std::int16_t>(rows);
      screen.width = static_cast<std::int16_t>(width);
    }
    // The window may be scrolled down a longer buffer, so its corner is kept to convert between
    // window and buffer positions.
    origin_ = CellCoord{info.srWindow.Left, info.srWindow.Top};
    attributes_ = info.wAttributes;
    // Buffer positions count from 0, screen positions from 1: with Top 100, a cursor at Y 105 is
    // in row 6.
    const int row = info.dwCursorPosition.Y - info.srWindow.Top + 1;
    const int column = info.dwCursorPosition.X - info.srWindow.Left + 1;
    // The cursor can lie outside the visible window, for instance after the user has scrolled; it
    // is then moved to the nearest cell inside.
    screen.cursor = ScreenPosition{
        static_cast<std::int16_t>(std::clamp(row, 1, int{screen.rows})),
        static_cast<std::int16_t>(std::clamp(column, 1, int{screen.width}))};
  }
  rows_ = screen.rows;
  width_ = screen.width;
  // The column is stored before the row because RestoreModes, perhaps in another thread, takes a
  // row above 0 as the sign that a cursor is known and loads the column after it.
  cursor_column_ = screen.cursor.column;
  cursor_row_ = screen.cursor.row;
  // The bell is the console's own, written as BEL.
  DWORD mode = 0;
  if (::GetConsoleMode(output_, &mode)) {
    saved_output_mode_ = mode;
    // The flag is set only if the mode was really changed, so RestoreModes leaves a mode alone
    // that already had the bit.
    if ((mode & ENABLE_PROCESSED_OUTPUT) == 0 &&
        ::SetConsoleMode(output_, mode | ENABLE_PROCESSED_OUTPUT)) {
      output_mode_changed_ = true;
    }
  }
  // Done now rather than at the first read, so that echo and line editing are off from the start.
  // The result is ignored: the screen works without a keyboard.
  AcquireKeyboard();
  return screen;
}

// Carries out the operations in order. Positions go to the console unchanged, so they must already
// count from the buffer's corner, not the window's. A failed call is passed over and the next
// operation still runs.
void WindowsConsole::CarryOut(const std::vector<ConsoleOperation>& operations) {
  const WCHAR blank = L' ';
  for (const ConsoleOperation& op : operations) {
    switch (op.kind) {
      case ConsoleOperation::Kind::kWrite: {
        std::vector<CHAR_INFO> cells(op.cells.size());
        for (std::size_t i = 0; i < cells.size(); ++i) {
          cells[i].Char.UnicodeChar = static_cast<WCHAR>(op.cells[i]);
          cells[i].Attributes = attributes_;
        }
        const auto count = static_cast<SHORT>(cells.size());
        // Inclusive again: 5 cells at x 10 cover columns 10 to 14 of one row.
        SMALL_RECT region{op.at.x, op.at.y,
                          static_cast<SHORT>(op.at.x + count - 1), op.at.y};
        ::WriteConsoleOutputW(output_, cells.data(), COORD{count, 1},
                              COORD{0, 0}, &region);
        break;
      }
      // Cells that the move uncovers are filled with blanks in the screen's own attributes.
      case ConsoleOperation::Kind::kScroll: {
        const SMALL_RECT block = Rect(op.block);
        CHAR_INFO fill{};
        fill.Char.UnicodeChar = blank;
        fill.Attributes = attributes_;
        ::ScrollConsoleScreenBufferW(output_, &block, nullptr, Coord(op.at),
                                     &fill);
        break;
      }
      case ConsoleOperation::Kind::kBlank: {
        const DWORD length = op.block.right - op.block.left + 1;
        // Row by row, since a fill that is longer than the rest of a row runs on into the next
        // buffer row, outside the block.
        for (SHORT y = op.block.top; y <= op.block.bottom; ++y) {
          DWORD done = 0;
          ::FillConsoleOutputCharacterW(output_, blank, length,
                                        COORD{op.block.left, y}, &done);
          ::FillConsoleOutputAttribute(output_, attributes_, length,
                                       COORD{op.block.left, y}, &done);
        }
        break;
      }
      // BEL sounds only with ENABLE_PROCESSED_OUTPUT, which StartScreen turns on; without it the
      // console would draw a character.
      case ConsoleOperation::Kind::kBell: {
        DWORD written = 0;
        ::WriteConsoleW(output_, kBell, 1, &written, nullptr);
        break;
      }
      case ConsoleOperation::Kind::kCursor:
        ::SetConsoleCursorPosition(output_, Coord(op.at));
        break;
    }
  }
}

void WindowsConsole::Draw(const std::vector<ScreenChange>& changes,
                          ScreenPosition cursor) {
  // The origin is the one StartScreen found, so drawing stays at the same place in the buffer if
  // the user scrolls the window.
  const ConsoleRenderer renderer(rows_, width_, origin_);
  CarryOut(renderer.Render(changes, cursor));
  cursor_column_ = cursor.column;
  cursor_row_ = cursor.row;
}

bool WindowsConsole::AcquireKeyboard() {
  // The first attempt decides for good: a failed open is not tried again, and later calls just
  // report its outcome.
  if (keyboard_tried_) return input_ != nullptr;
  keyboard_tried_ = true;
  // Write access is needed too, for flushing the input and for putting records back.
  HANDLE input = ::CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
  if (input == INVALID_HANDLE_VALUE) return false;
  DWORD mode = 0;
  if (!::GetConsoleMode(input, &mode)) {
    ::CloseHandle(input);
    return false;
  }
  // Set only once the mode has been read, so a non-null input_ means that saved_input_mode_ is
  // valid.
  input_ = input;
  saved_input_mode_ = mode;
  // Keys as key records: no line editing, no echo, Ctrl+C an ordinary key,
  // no terminal sequences, no mouse or window events.
  const DWORD raw =
      mode &
      ~static_cast<DWORD>(ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT |
                          ENABLE_ECHO_INPUT | ENABLE_MOUSE_INPUT |
                          ENABLE_WINDOW_INPUT | ENABLE_VIRTUAL_TERMINAL_INPUT);
  input_mode_changed_ = ::SetConsoleMode(input_, raw) != 0;
  return true;
}

// A press with repeat 3 gives one key through `key` and puts two into repeats_; a count of 0 still
// gives one. When the record gives no key, `key` is left untouched.
bool WindowsConsole::TakeKey(const ConsoleKeyRecord& record,
                             std::uint16_t repeat, PcKey* key) {
  const std::optional<PcKey> taken = PcKeyOfRecord(record);
  if (!taken) return false;
  *key = *taken;
  // A release gives its key once, whatever its count.
  for (std::uint16_t n = 1; record.key_down && n < repeat; ++n) {
    repeats_.push_back(*taken);
  }
  return true;
}

bool WindowsConsole::ReadKey(PcKey* key) {
  if (!repeats_.empty()) {
    *key = repeats_.front();
    repeats_.pop_front();
    return true;
  }
  while (!queued_.empty()) {
    const QueuedRecord queued = queued_.front();
    queued_.pop_front();
    if (TakeKey(queued.record, queued.repeat, key)) return true;
  }
  if (!AcquireKeyboard()) return false;
  // One record at a time, so that what the program does not read stays in
  // the console.
  for (;;) {
    INPUT_RECORD input{};
    DWORD count = 0;
    // ReadConsoleInputW blocks on an empty input, so the peek comes first; that is what keeps
    // ReadKey from waiting.
    if (!::PeekConsoleInputW(input_, &input, 1, &count) || count == 0) {
      return false;
    }
    if (!::ReadConsoleInputW(input_, &input, 1, &count) || count == 0) {
      return false;
    }
    if (input.EventType != KEY_EVENT) continue;  // mouse, focus, size
    const KEY_EVENT_RECORD& event = input.Event.KeyEvent;
    if (TakeKey(RecordOf(event), event.wRepeatCount, key)) return true;
  }
}

bool WindowsConsole::QueuedKey() const {
  if (!repeats_.empty()) return true;
  // Records that give no key are queued as well, so a queue that is not empty does not yet mean a
  // key.
  for (const QueuedRecord& queued : queued_) {
    if (PcKeyOfRecord(queued.record)) return true;
  }
  return false;
}

// Needs an open keyboard: callers go through AcquireKeyboard first. A record that gives a key is
// only peeked at and stays for ReadKey.
bool WindowsConsole::KeyAtFront() {
  for (;;) {
    INPUT_RECORD input{};
    DWORD count = 0;
    if (!::PeekConsoleInputW(input_, &input, 1, &count) || count == 0) {
      return false;
    }
    if (GivesKey(input)) return true;
    // Takes out the record just peeked at. Left there, it would keep the input signalled and hide
    // any key behind it.
    if (!::ReadConsoleInputW(input_, &input, 1, &count) || count == 0) {
      return false;
    }
  }
}

bool WindowsConsole::WaitForKeyAtFront(MonotonicTime deadline) {
  for (;;) {
    // Checked before the time, so a key that is already there counts even when the deadline has
    // passed, and one that arrives as the wait times out is still seen.
    if (KeyAtFront()) return true;
    const DWORD left = MillisecondsUntil(deadline);
    if (left == 0) return false;
    // Signalled while any record waits; KeyAtFront has dropped those that
    // give no key, so only a new record wakes it.
    if (::WaitForSingleObject(input_, left) == WAIT_FAILED) return false;
  }
}

bool WindowsConsole::WaitForKey() {
  if (QueuedKey()) return true;
  if (!AcquireKeyboard()) return false;
  return WaitForKeyAtFront(kNoDeadline);
}

void WindowsConsole::QueueWaitingKeys() {
  for (;;) {
    DWORD waiting = 0;
    // Zero ends the loop; reading then would block until the next event.
    if (!::GetNumberOfConsoleInputEvents(input_, &waiting) || waiting == 0) {
      return;
    }
    INPUT_RECORD records[kRecordsAtOnce];
    DWORD read = 0;
    if (!::ReadConsoleInputW(input_, records, std::min(waiting, kRecordsAtOnce),
                             &read) ||
        read == 0) {
      return;
    }
    for (DWORD i = 0; i < read; ++i) {
      // Mouse, focus and size events are dropped here and do not go back to the console at the
      // end.
      if (records[i].EventType != KEY_EVENT) continue;
      const KEY_EVENT_RECORD& event = records[i].Event.KeyEvent;
      queued_.push_back(QueuedRecord{RecordOf(event), event.wRepeatCount});
    }
  }
}

void WindowsConsole::WaitForNewKey(MonotonicTime deadline) {
  if (!AcquireKeyboard()) {
    SleepUntil(deadline);
    return;
  }
  // Keys that are there already do not end the wait: moved into the queue,
  // they leave the console's input signalled only by what comes next.
  QueueWaitingKeys();
  // The result is not passed on; a caller finds out through ReadKey whether a key or the deadline
  // ended the wait.
  WaitForKeyAtFront(deadline);
}

void WindowsConsole::DiscardKeys() {
  queued_.clear();
  repeats_.clear();
  if (AcquireKeyboard()) ::FlushConsoleInputBuffer(input_);
}

void WindowsConsole::GiveBackQueuedKeys() {
  // Past this line input_ is open, since records enter the queue only after AcquireKeyboard has
  // succeeded.
  if (queued_.empty()) return;
  std::vector<INPUT_RECORD> records;
  for (const QueuedRecord& queued : queued_) {
    records.push_back(InputRecordOf(queued.record, queued.repeat));
  }
  // Emptied once copied, so a second Restore does not type the same keys again.
  queued_.clear();
  // Those that came after them follow them.
  DWORD waiting = 0;
  // WriteConsoleInputW appends, so the waiting records are taken out and written again behind the
  // queue's: A B queued and C waiting become A B C.
  if (::GetNumberOfConsoleInputEvents(input_, &waiting) && waiting > 0) {
    const std::size_t before = records.size();
    records.resize(before + waiting);
    DWORD read = 0;
    if (!::ReadConsoleInputW(input_, records.data() + before, waiting, &read)) {
      read = 0;
    }
    // Cut to what was really read, so that no zeroed records are written after a short or failed
    // read.
    records.resize(before + read);
  }
  DWORD written = 0;
  ::WriteConsoleInputW(input_, records.data(),
                       static_cast<DWORD>(records.size()), &written);
}

void WindowsConsole::RestoreModes() {
  // The exchange lets just one caller see true, so the mode is set back once even if the control
  // handler and the normal end meet here.
  if (input_ != nullptr && input_mode_changed_.exchange(false)) {
    ::SetConsoleMode(input_, saved_input_mode_);
  }
  if (output_ == nullptr) return;
  if (output_mode_changed_.exchange(false)) {
    ::SetConsoleMode(output_, saved_output_mode_);
  }
  const std::int16_t row = cursor_row_;
  const std::int16_t column = cursor_column_;
  // Row 0 means that no screen was started. Otherwise this reverses StartScreen's conversion:
  // origin y 100 and row 6 give buffer row 105.
  if (row > 0) {
    ::SetConsoleCursorPosition(output_,
                               COORD{static_cast<SHORT>(origin_.x + column - 1),
                                     static_cast<SHORT>(origin_.y + row - 1)});
  }
}

void WindowsConsole::Restore() {
  if (input_ != nullptr) GiveBackQueuedKeys();
  RestoreModes();
}

}  // namespace zambrik
