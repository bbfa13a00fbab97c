// The keyboard of the Windows console against the system: the console's
// input, whose key records the tests write themselves (WriteConsoleInputW).
// Run with a console: under Wine, on a pseudo-terminal (tests/windows/
// wine-tty).

#include "platform/windows/console.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace zambrik {
namespace {

using std::chrono::milliseconds;

constexpr MonotonicTime kNanosecondsPerMillisecond = 1000000;

INPUT_RECORD KeyRecord(bool down, WORD virtual_key, WCHAR character,
                       DWORD state = 0, WORD repeat = 1) {
  INPUT_RECORD input{};
  input.EventType = KEY_EVENT;
  input.Event.KeyEvent.bKeyDown = down ? TRUE : FALSE;
  input.Event.KeyEvent.wRepeatCount = repeat;
  input.Event.KeyEvent.wVirtualKeyCode = virtual_key;
  input.Event.KeyEvent.uChar.UnicodeChar = character;
  input.Event.KeyEvent.dwControlKeyState = state;
  return input;
}

INPUT_RECORD Press(char character) {
  const auto upper = static_cast<WORD>(
      character >= 'a' && character <= 'z' ? character - 'a' + 'A' : character);
  return KeyRecord(true, upper, static_cast<WCHAR>(character));
}

INPUT_RECORD Release(char character) {
  INPUT_RECORD input = Press(character);
  input.Event.KeyEvent.bKeyDown = FALSE;
  return input;
}

INPUT_RECORD MouseMove() {
  INPUT_RECORD input{};
  input.EventType = MOUSE_EVENT;
  input.Event.MouseEvent.dwEventFlags = MOUSE_MOVED;
  return input;
}

INPUT_RECORD Focus() {
  INPUT_RECORD input{};
  input.EventType = FOCUS_EVENT;
  input.Event.FocusEvent.bSetFocus = TRUE;
  return input;
}

std::string Describe(const std::vector<PcKey>& keys) {
  std::string out;
  for (const PcKey key : keys) {
    out += "(" + std::to_string(key.character) + "," +
           std::to_string(key.scan) + ")";
  }
  return out;
}

/// The test process's console input, emptied before and after each test.
class ConsoleKeysTest : public testing::Test {
 protected:
  void SetUp() override {
    input_ = Open();
    ASSERT_NE(input_, INVALID_HANDLE_VALUE) << "no console";
    ::FlushConsoleInputBuffer(input_);
  }

  void TearDown() override {
    if (input_ == INVALID_HANDLE_VALUE) return;
    ::FlushConsoleInputBuffer(input_);
    ::CloseHandle(input_);
  }

  static HANDLE Open() {
    return ::CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  }

  void Type(const std::vector<INPUT_RECORD>& records) const {
    DWORD written = 0;
    ASSERT_TRUE(::WriteConsoleInputW(
        input_, records.data(), static_cast<DWORD>(records.size()), &written));
    ASSERT_EQ(written, records.size());
  }

  /// Every key the console gives now, without waiting.
  static std::vector<PcKey> ReadAll(WindowsConsole& console) {
    std::vector<PcKey> keys;
    PcKey key;
    while (console.ReadKey(&key)) keys.push_back(key);
    return keys;
  }

  /// The characters of the key-down records waiting in the console, read
  /// out of it.
  std::string WaitingCharacters() const {
    std::string out;
    DWORD waiting = 0;
    ::GetNumberOfConsoleInputEvents(input_, &waiting);
    std::vector<INPUT_RECORD> records(waiting);
    DWORD read = 0;
    if (waiting > 0)
      ::ReadConsoleInputW(input_, records.data(), waiting, &read);
    for (DWORD i = 0; i < read; ++i) {
      if (records[i].EventType == KEY_EVENT &&
          records[i].Event.KeyEvent.bKeyDown) {
        out += static_cast<char>(records[i].Event.KeyEvent.uChar.UnicodeChar);
      }
    }
    return out;
  }

  HANDLE input_ = INVALID_HANDLE_VALUE;
};

// Key-down records give their keys, a repeat count as many; releases, Shift
// alone, mouse and focus events and Ctrl+Break give none.
TEST_F(ConsoleKeysTest, KeyDownRecordsGiveTheirKeys) {
  Type({Press('a'), Release('a'), KeyRecord(true, VK_SHIFT, 0, SHIFT_PRESSED),
        MouseMove(), KeyRecord(true, VK_F1, 0), Focus(),
        KeyRecord(true, VK_CANCEL, 0, LEFT_CTRL_PRESSED),
        KeyRecord(true, 'B', L'b', 0, 3), KeyRecord(false, VK_SHIFT, 0),
        KeyRecord(true, VK_LEFT, 0, ENHANCED_KEY)});
  WindowsConsole console;
  EXPECT_EQ(Describe(ReadAll(console)),
            Describe({{'a', 0},
                      ExtendedKey(ScanCode::kF1),
                      {'b', 0},
                      {'b', 0},
                      {'b', 0},
                      ExtendedKey(ScanCode::kLeft)}));
}

// The key poll takes one key's records at a time; the rest stay in the
// console for whoever reads it next.
TEST_F(ConsoleKeysTest, ReadingAKeyLeavesTheOthersInTheConsole) {
  Type({Press('a'), Release('a'), Press('b'), Press('c')});
  {
    WindowsConsole console;
    PcKey key;
    ASSERT_TRUE(console.ReadKey(&key));
    EXPECT_EQ(key, CharacterKey('a'));
  }
  EXPECT_EQ(WaitingCharacters(), "bc");
}

TEST_F(ConsoleKeysTest, WaitForNewKeyEndsAtANewKeyAndLeavesIt) {
  Type({Press('x'), Release('x')});
  WindowsConsole console;
  std::thread typist([this] {
    std::this_thread::sleep_for(milliseconds(100));
    Type({Release('q'), MouseMove()});  // no key: the wait goes on
    std::this_thread::sleep_for(milliseconds(150));
    Type({Press('y')});
  });
  const MonotonicTime start = MonotonicNanoseconds();
  console.WaitForNewKey(start + 5000 * kNanosecondsPerMillisecond);
  const MonotonicTime lasted = MonotonicNanoseconds() - start;
  typist.join();
  EXPECT_GE(lasted, 240 * kNanosecondsPerMillisecond);
  EXPECT_LT(lasted, 4000 * kNanosecondsPerMillisecond) << "the key ended it";
  // Both keys are still there to read, the one that waited first.
  EXPECT_EQ(Describe(ReadAll(console)), Describe({{'x', 0}, {'y', 0}}));
}

TEST_F(ConsoleKeysTest, KeysWaitingBeforeDoNotEndTheWait) {
  Type({Press('x'), Release('x'), Press('z')});
  WindowsConsole console;
  const MonotonicTime start = MonotonicNanoseconds();
  console.WaitForNewKey(start + 300 * kNanosecondsPerMillisecond);
  const MonotonicTime lasted = MonotonicNanoseconds() - start;
  EXPECT_GE(lasted, 300 * kNanosecondsPerMillisecond);
  EXPECT_LT(lasted, 3000 * kNanosecondsPerMillisecond);
  EXPECT_EQ(Describe(ReadAll(console)), Describe({{'x', 0}, {'z', 0}}));
}

TEST_F(ConsoleKeysTest, WaitForKeySleepsUntilAKeyCanBeRead) {
  WindowsConsole console;
  std::thread typist([this] {
    std::this_thread::sleep_for(milliseconds(100));
    Type({Release('q'), Focus()});
    std::this_thread::sleep_for(milliseconds(100));
    Type({Press('k')});
  });
  const MonotonicTime start = MonotonicNanoseconds();
  EXPECT_TRUE(console.WaitForKey());
  const MonotonicTime lasted = MonotonicNanoseconds() - start;
  typist.join();
  EXPECT_GE(lasted, 190 * kNanosecondsPerMillisecond);
  EXPECT_EQ(Describe(ReadAll(console)), Describe({{'k', 0}}));
}

TEST_F(ConsoleKeysTest, DiscardKeysDropsTheQueueAndTheConsolesKeys) {
  Type({Press('x')});
  WindowsConsole console;
  // The wait moves the waiting key into the console's own queue.
  console.WaitForNewKey(MonotonicNanoseconds());
  Type({Press('y')});
  console.DiscardKeys();
  EXPECT_EQ(Describe(ReadAll(console)), "");
}

TEST_F(ConsoleKeysTest, TheEndGivesQueuedKeysBackBeforeLaterOnes) {
  Type({Press('a'), Press('b')});
  {
    WindowsConsole console;
    PcKey key;
    ASSERT_TRUE(console.ReadKey(&key));
    EXPECT_EQ(key, CharacterKey('a'));
    console.WaitForNewKey(MonotonicNanoseconds());
    Type({Press('c')});
  }
  EXPECT_EQ(WaitingCharacters(), "bc");
}

}  // namespace
}  // namespace zambrik
