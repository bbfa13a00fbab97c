/*
 * Draws the screen in the window of a Windows console and reads its keyboard as PC keys.
 * StartScreen comes first: it keeps the output handle and measures the window, and Draw and
 * WriteReport rely on that size and origin. Changes pass through ConsoleRenderer, whose operations
 * Carry turns into console calls. Keys pass from the console's input through MoveArrivedKeys into
 * the queue keys_, from which the reading methods take them in order. Restore puts back the
 * console modes that were changed and the cursor.
 */
#include "platform/windows_console.h"

#include <windows.h>

#include <algorithm>

#include "platform/teletype.h"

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

// Limits one read, not the number of keys: MoveArrivedKeys reads again until the console has no
// more.
constexpr DWORD kRecordsAtOnce = 32;
constexpr wchar_t kBell[] = L"\a";

// Both rectangles include their right and bottom edges, so nothing is added or taken off.
SMALL_RECT Rect(const CellRect& block) {
  return SMALL_RECT{block.left, block.top, block.right, block.bottom};
}

COORD Coord(const CellCoord& at) { return COORD{at.x, at.y}; }

}  // namespace

// Counts from the start of the system, so setting the clock does not disturb it. Deadlines for
// WaitForNewKey must be taken from this count.
std::int64_t MonotonicMilliseconds() {
  return static_cast<std::int64_t>(::GetTickCount64());
}

// If the console cannot be measured, as when the output goes to a file, the defaults of
// ConsoleScreen stay in force for the size and the cursor.
ConsoleScreen WindowsConsole::StartScreen(void* output) {
  output_ = output;
  ConsoleScreen screen;
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (::GetConsoleScreenBufferInfo(output_, &info)) {
    // The window's edges are inclusive: Top 120 and Bottom 144 make 25 rows.
    const int rows = info.srWindow.Bottom - info.srWindow.Top + 1;
    const int width = info.srWindow.Right - info.srWindow.Left + 1;
    if (rows >= 2 && width >= 1) {
      screen.rows = static_cast<std::int16_t>(rows);
      screen.width = static_cast<std::int16_t>(width);
    }
    // The window may lie anywhere in a larger screen buffer. Positions in the buffer are counted
    // from this corner, so drawing lands in the part that is visible.
    origin_ = CellCoord{info.srWindow.Left, info.srWindow.Top};
    attributes_ = info.wAttributes;
    // Turns the buffer's position, counted from 0, into one in the window, counted from 1: Y 130
    // with Top 120 is row 11. The cursor may be outside the window when it has been scrolled,
    // hence the clamp below.
    const int row = info.dwCursorPosition.Y - info.srWindow.Top + 1;
    const int column = info.dwCursorPosition.X - info.srWindow.Left + 1;
    screen.cursor = ScreenPosition{
        static_cast<std::int16_t>(std::clamp(row, 1, int{screen.rows})),
        static_cast<std::int16_t>(std::clamp(column, 1, int{screen.width}))};
  }
  rows_ = screen.rows;
  width_ = screen.width;
  cursor_ = screen.cursor;
  // The bell is the console's own, written as BEL.
  DWORD mode = 0;
  if (::GetConsoleMode(output_, &mode)) {
    saved_output_mode_ = mode;
    // The flag is set only when the mode was really changed, so that Restore leaves a mode alone
    // that was right from the start.
    if ((mode & ENABLE_PROCESSED_OUTPUT) == 0 &&
        ::SetConsoleMode(output_, mode | ENABLE_PROCESSED_OUTPUT)) {
      output_mode_changed_ = true;
    }
  }
  // The result is not needed here: it is remembered, and the methods that read keys ask for it
  // again.
  AcquireKeyboard();
  return screen;
}

// Carries the operations out strictly in their order, since a scroll moves whatever the earlier
// ones have drawn. Failed console calls are passed over and the next operation still runs.
void WindowsConsole::Carry(const std::vector<ConsoleOperation>& operations) {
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
        // The right edge is inclusive: 5 cells from x 10 end at 14. The call writes the clipped
        // region back into this variable, so it cannot be const.
        SMALL_RECT region{op.at.x, op.at.y,
                          static_cast<SHORT>(op.at.x + count - 1), op.at.y};
        ::WriteConsoleOutputW(output_, cells.data(), COORD{count, 1},
                              COORD{0, 0}, &region);
        break;
      }
      case ConsoleOperation::Kind::kScroll: {
        // Moves the block so that its top left corner comes to op.at. Cells it leaves uncovered
        // get the blank in the attributes found at the start.
        const SMALL_RECT block = Rect(op.block);
        CHAR_INFO fill{};
        fill.Char.UnicodeChar = blank;
        fill.Attributes = attributes_;
        ::ScrollConsoleScreenBufferW(output_, &block, nullptr, Coord(op.at),
                                     &fill);
        break;
      }
      case ConsoleOperation::Kind::kBlank: {
        // One more than the difference, as both edges belong to the block. The characters and the
        // attributes are filled by separate calls, row by row.
        const DWORD length = op.block.right - op.block.left + 1;
        for (SHORT y = op.block.top; y <= op.block.bottom; ++y) {
          DWORD done = 0;
          ::FillConsoleOutputCharacterW(output_, blank, length,
                                        COORD{op.block.left, y}, &done);
          ::FillConsoleOutputAttribute(output_, attributes_, length,
                                       COORD{op.block.left, y}, &done);
        }
        break;
      }
      // Cells written by WriteConsoleOutputW are only pictures, so the bell has to go out as a
      // character through WriteConsoleW.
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

// The position is kept after drawing because Restore places the console's cursor by it.
void WindowsConsole::Draw(const std::vector<ScreenChange>& changes,
                          ScreenPosition cursor) {
  const ConsoleRenderer renderer(rows_, width_, origin_);
  Carry(renderer.Render(changes, cursor));
  cursor_ = cursor;
}

// TeletypeChanges must run before Draw, which takes the caller's cursor as it stands after that
// call.
void WindowsConsole::WriteReport(std::string_view bytes,
                                 ScreenPosition& cursor) {
  const std::vector<ScreenChange> changes =
      TeletypeChanges(bytes, cursor, rows_, width_);
  Draw(changes, cursor);
}

// Tries once and remembers the outcome, so that later calls cost nothing and a missing keyboard is
// not looked for again. CONIN$ names the console's own input, which works even when standard input
// is redirected.
bool WindowsConsole::AcquireKeyboard() {
  if (keyboard_tried_) return input_ != nullptr;
  keyboard_tried_ = true;
  HANDLE input = ::CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
  // CreateFileW reports failure by this value and not by null. input_ is set only further down, so
  // a null input_ keeps meaning that there is no keyboard.
  if (input == INVALID_HANDLE_VALUE) return false;
  DWORD mode = 0;
  if (!::GetConsoleMode(input, &mode)) {
    ::CloseHandle(input);
    return false;
  }
  input_ = input;
  saved_input_mode_ = mode;
  // Keys as key records: no line editing, no echo, Ctrl+C an ordinary key,
  // no terminal sequences, no mouse or window events.
  const DWORD raw =
      mode &
      ~static_cast<DWORD>(ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT |
                          ENABLE_ECHO_INPUT | ENABLE_MOUSE_INPUT |
                          ENABLE_WINDOW_INPUT | ENABLE_VIRTUAL_TERMINAL_INPUT);
  // If the mode cannot be set the keyboard is used as it is, and Restore has nothing to undo.
  input_mode_changed_ = ::SetConsoleMode(input_, raw) != 0;
  return true;
}

// Empties the console's input into keys_ without waiting and returns how many keys were added,
// repeats included. It may be 0 although records were read. input_ must be open, so callers go
// through AcquireKeyboard first.
std::size_t WindowsConsole::MoveArrivedKeys() {
  std::size_t added = 0;
  for (;;) {
    DWORD waiting = 0;
    // ReadConsoleInputW waits when there is nothing to read, so the number of events is asked for
    // before each read.
    if (!::GetNumberOfConsoleInputEvents(input_, &waiting) || waiting == 0) {
      return added;
    }
    INPUT_RECORD records[kRecordsAtOnce];
    DWORD read = 0;
    if (!::ReadConsoleInputW(input_, records, kRecordsAtOnce, &read) ||
        read == 0) {
      return added;
    }
    for (DWORD i = 0; i < read; ++i) {
      if (records[i].EventType != KEY_EVENT) continue;  // mouse, focus, size
      const KEY_EVENT_RECORD& event = records[i].Event.KeyEvent;
      const ConsoleKeyRecord record{
          event.bKeyDown != 0, event.wVirtualKeyCode, event.wVirtualScanCode,
          static_cast<char16_t>(event.uChar.UnicodeChar),
          event.dwControlKeyState};
      const std::optional<PcKey> key = PcKeyOfRecord(record);
      if (!key) continue;
      // A key held down can arrive as one record with a count: 3 puts three keys in the queue, and
      // 0 is taken as 1. A release that gives a key, Alt after a number, gives it once.
      const int repeat =
          record.key_down ? std::max<int>(event.wRepeatCount, 1) : 1;
      for (int n = 0; n < repeat; ++n) keys_.push_back(*key);
      added += static_cast<std::size_t>(repeat);
    }
  }
}

// Never waits. The console is asked only when the queue is empty, which keeps the keys in the
// order they were typed.
std::optional<PcKey> WindowsConsole::ReadKey() {
  if (keys_.empty() && AcquireKeyboard()) MoveArrivedKeys();
  if (keys_.empty()) return std::nullopt;
  const PcKey key = keys_.front();
  keys_.pop_front();
  return key;
}

// Returns true once a key has arrived after the call, false at the deadline. The key stays in the
// queue for ReadKey.
bool WindowsConsole::WaitForNewKey(std::int64_t deadline) {
  if (!AcquireKeyboard()) {
    // Without a keyboard the time is slept through, so the caller keeps its pace instead of
    // spinning.
    const std::int64_t left = deadline - MonotonicMilliseconds();
    if (left > 0) ::Sleep(static_cast<DWORD>(left));
    return false;
  }
  // Keys that are there already do not end the wait; with them moved out
  // of the console its input is signalled only by what comes next.
  MoveArrivedKeys();
  for (;;) {
    // Worked out afresh in each round, so events that are no keys do not lengthen the wait: with a
    // deadline of 1000, a mouse event at 700 leaves 300.
    const std::int64_t left = deadline - MonotonicMilliseconds();
    if (left <= 0) return false;
    if (::WaitForSingleObject(input_, static_cast<DWORD>(left)) !=
        WAIT_OBJECT_0) {
      return false;
    }
    // A release, a mouse or focus event is no key: wait on.
    if (MoveArrivedKeys() > 0) return true;
  }
}

// Ends on any input event, even one that gives no key, and takes nothing from the console. Callers
// must still ask for a key.
void WindowsConsole::AwaitInput(int milliseconds) {
  if (!keys_.empty() || !AcquireKeyboard()) return;
  ::WaitForSingleObject(input_, static_cast<DWORD>(milliseconds));
}

// Drops what was typed ahead, both in the queue and in the console, and then waits without limit
// for a fresh key. Without a keyboard it returns at once.
void WindowsConsole::DiscardAndReadKey() {
  keys_.clear();
  if (!AcquireKeyboard()) return;
  ::FlushConsoleInputBuffer(input_);
  // The release of an earlier key also wakes the wait but adds nothing to the queue, so the loop
  // goes on.
  while (keys_.empty()) {
    ::WaitForSingleObject(input_, INFINITE);
    MoveArrivedKeys();
  }
  // Takes one key only; others that came with it stay for ReadKey.
  keys_.pop_front();
}

// The flags are cleared as the modes go back, so a second call does not set them again. The cursor
// is turned back into a buffer position: row 11 with the origin at y 120 is Y 130.
void WindowsConsole::Restore() {
  if (input_ != nullptr && input_mode_changed_) {
    ::SetConsoleMode(input_, saved_input_mode_);
    input_mode_changed_ = false;
  }
  if (output_ != nullptr) {
    if (output_mode_changed_) {
      ::SetConsoleMode(output_, saved_output_mode_);
      output_mode_changed_ = false;
    }
    ::SetConsoleCursorPosition(
        output_, COORD{static_cast<SHORT>(origin_.x + cursor_.column - 1),
                       static_cast<SHORT>(origin_.y + cursor_.row - 1)});
  }
}

}  // namespace zambrik
