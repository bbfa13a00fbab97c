/*
 * Runs hand-written console key records through PcKeyOfRecord and compares the PC key it gives, or
 * none, with the expected one. Down builds a key press, while Char, Ext and kNoKey state the
 * outcome. The tables hand their rows to Check, which compares both sides as text under the row's
 * name. Releases works without a table, because its records need key_down turned off after Down
 * has built them. No console is needed, since records are plain values, and no row depends on the
 * row before it.
 */
#include "platform/windows/keys.h"

#include <gtest/gtest.h>

#include <string>

namespace zambrik {
namespace {

// Short names for the control-key bits, so that a row of a table stays readable. Shift has a
// single bit, but Ctrl and Alt have one for each side, and the tables use both sides to show that
// either one counts.
constexpr std::uint32_t kShift = kShiftPressed;
constexpr std::uint32_t kCtrl = kLeftCtrlPressed;
constexpr std::uint32_t kRightCtrl = kRightCtrlPressed;
constexpr std::uint32_t kAlt = kLeftAltPressed;
constexpr std::uint32_t kRightAlt = kRightAltPressed;
// AltGr reaches a program as right Alt together with left Ctrl, so a record with these two bits
// may mean a typed character or an Alt key. The rows that use it cover both outcomes.
constexpr std::uint32_t kAltGr = kRightAltPressed | kLeftCtrlPressed;
// Set for the separate cursor keys, the keypad's Enter and right Ctrl. Without it a cursor key's
// record means the key on the numeric keypad, which has the same virtual-key and scan codes.
constexpr std::uint32_t kGray = kEnhancedKey;

// One row of a table: the record that goes in and the key that must come out. The name is used
// just for the failure message.
struct Case {
  const char* name;
  ConsoleKeyRecord record;
  std::optional<PcKey> key;
};

// A key press. The braces fill ConsoleKeyRecord by position, so the order of its fields matters
// here: virtual_key and scan_code have the same type, and swapping them would still compile.
ConsoleKeyRecord Down(std::uint16_t virtual_key, std::uint16_t scan,
                      char16_t character, std::uint32_t state = 0) {
  return ConsoleKeyRecord{true, virtual_key, scan, character, state};
}

// The same for a key that has a name. VirtualKey is a scoped enum and does not turn into a number
// by itself, so the cast is done once here. Letters and digits go to the other overload, as their
// virtual-key codes equal 'A' to 'Z' and '0' to '9'.
ConsoleKeyRecord Down(VirtualKey key, std::uint16_t scan, char16_t character,
                      std::uint32_t state = 0) {
  return Down(static_cast<std::uint16_t>(key), scan, character, state);
}

// The virtual-key code of digit `n` on the numeric keypad.
std::uint16_t Numpad(int n) {
  // `n` must be 0 to 9, as the digits' codes follow one another: Numpad(4) is 0x60 + 4 = 0x64.
  return static_cast<std::uint16_t>(static_cast<int>(VirtualKey::kNumpad0) + n);
}

// An expected ordinary key: a character of code page 437 with the scan code of the key that typed
// it.
std::optional<PcKey> Char(unsigned char character, unsigned char scan) {
  return PcKey{character, scan};
}

// An expected extended key: the character 0 tells the reader to look at the scan code, as in (0,
// 0x4B) for Left.
std::optional<PcKey> Ext(ScanCode code) {
  return PcKey{0, static_cast<unsigned char>(code)};
}

// Stands for both a key that is swallowed and a record that is only part of a key.
constexpr std::optional<PcKey> kNoKey = std::nullopt;

// Writes both parts as decimal numbers, so that control codes and the character 0 can be read in a
// failure: Left is "(0, 75)" and 'a' is "(97, 30)".
std::string Describe(const std::optional<PcKey>& key) {
  if (!key) return "no key";
  return "(" + std::to_string(key->character) + ", " +
         std::to_string(key->scan) + ")";
}

// Uses EXPECT_EQ rather than an ASSERT, so one wrong row does not hide the rows after it. The
// trace adds the row's name, which the line number of the shared comparison cannot tell.
void Check(const Case& c) {
  SCOPED_TRACE(c.name);
  const std::optional<PcKey> got = PcKeyOfRecord(c.record);
  EXPECT_EQ(Describe(got), Describe(c.key));
}

// A typed character keeps the scan code of its key, while the character itself goes through code
// page 437: u'ä' becomes 0x84, and u'€' becomes '?' with its scan code 0x12 intact. Shift and the
// locks change nothing here, as Windows has already applied them to the character.
TEST(WindowsKeys, Characters) {
  const Case cases[] = {
      {"a", Down('A', 0x1E, u'a'), Char('a', 0x1E)},
      {"Shift+A", Down('A', 0x1E, u'A', kShift), Char('A', 0x1E)},
      {"Caps Lock leaves the character as typed",
       Down('A', 0x1E, u'A', kCapsLockOn | kNumLockOn), Char('A', 0x1E)},
      {"Enter", Down(VirtualKey::kReturn, 0x1C, u'\r'), Char('\r', 0x1C)},
      {"the keypad's Enter", Down(VirtualKey::kReturn, 0x1C, u'\r', kGray),
       Char('\r', 0x1C)},
      {"Backspace", Down(VirtualKey::kBack, 0x0E, u'\b'), Char('\b', 0x0E)},
      {"Escape", Down(VirtualKey::kEscape, 0x01, 0x1B), Char(0x1B, 0x01)},
      // Wine's console gives Escape without its character.
      {"Escape without its character", Down(VirtualKey::kEscape, 0x01, 0),
       Char(0x1B, 0x01)},
      {"Shift+Escape without its character",
       Down(VirtualKey::kEscape, 0x01, 0, kShift), Char(0x1B, 0x01)},
      {"Tab", Down(VirtualKey::kTab, 0x0F, u'\t'), Char('\t', 0x0F)},
      {"Space", Down(VirtualKey::kSpace, 0x39, u' '), Char(' ', 0x39)},
      {"the keypad's 4 with Num Lock", Down(Numpad(4), 0x4B, u'4', kNumLockOn),
       Char('4', 0x4B)},
      {"a German umlaut", Down(0xDE, 0x28, u'ä'), Char(0x84, 0x28)},
      {"sharp s", Down(0xDB, 0x0C, u'ß'), Char(0xE1, 0x0C)},
      {"a character code page 437 lacks", Down('E', 0x12, u'€', kAltGr),
       Char('?', 0x12)},
      {"a character typed without a key (VK_PACKET)", Down(0xE7, 0, u'µ'),
       Char(0xE6, 0)},
      // A character beyond the first 65536 comes as two records; it is one
      // key, as a 4-byte UTF-8 character is on a terminal.
      {"the first half of a surrogate pair", Down(0xE7, 0, 0xD83D), kNoKey},
      {"the second half", Down(0xE7, 0, 0xDE00), Char('?', 0)},
  };
  for (const Case& c : cases) Check(c);
}

// With Ctrl held the character in the record must be a control code to count: C gives 3 and Z
// gives 0x1A, but '1' and '*' are dropped. The space is let through although it is no control
// code, and Tab is dropped although it is one. Ctrl+Break carries the character 3 just as Ctrl+C
// does, so only its virtual-key code tells the two apart.
TEST(WindowsKeys, ControlCodes) {
  const Case cases[] = {
      // With processed input off Ctrl+C is a key like any other.
      {"Ctrl+C", Down('C', 0x2E, 0x03, kCtrl), Char(0x03, 0x2E)},
      {"right Ctrl+C", Down('C', 0x2E, 0x03, kRightCtrl | kGray),
       Char(0x03, 0x2E)},
      {"Ctrl+Z", Down('Z', 0x2C, 0x1A, kCtrl), Char(0x1A, 0x2C)},
      {"Ctrl+[", Down(0xDB, 0x1A, 0x1B, kCtrl), Char(0x1B, 0x1A)},
      {"Ctrl+Enter", Down(VirtualKey::kReturn, 0x1C, u'\n', kCtrl),
       Char('\n', 0x1C)},
      {"Ctrl+Backspace", Down(VirtualKey::kBack, 0x0E, 0x7F, kCtrl),
       Char(0x7F, 0x0E)},
      {"Ctrl+Space", Down(VirtualKey::kSpace, 0x39, u' ', kCtrl),
       Char(' ', 0x39)},
      {"Ctrl+Shift+A", Down('A', 0x1E, 0x01, kCtrl | kShift), Char(0x01, 0x1E)},
      // The PC's Ctrl+2 is the character 0, an extended key.
      {"Ctrl+2", Down(VirtualKey::k2, 0x03, 0, kCtrl), Ext(ScanCode::kCtrl2)},
      {"Ctrl+Shift+2 (Ctrl+@)", Down(VirtualKey::k2, 0x03, 0, kCtrl | kShift),
       Ext(ScanCode::kCtrl2)},
      // Keys that Ctrl leaves without a control code type nothing.
      {"Ctrl+1", Down('1', 0x02, 0, kCtrl), kNoKey},
      {"Ctrl+1 with a character", Down('1', 0x02, u'1', kCtrl), kNoKey},
      {"Ctrl+keypad *", Down(0x6A, 0x37, u'*', kCtrl), kNoKey},
      {"Ctrl+Tab", Down(VirtualKey::kTab, 0x0F, u'\t', kCtrl), kNoKey},
      {"Ctrl+Escape without a character",
       Down(VirtualKey::kEscape, 0x01, 0, kCtrl), kNoKey},
      {"Ctrl+Break", Down(VirtualKey::kCancel, 0x46, 0x03, kCtrl | kGray),
       kNoKey},
  };
  for (const Case& c : cases) Check(c);
}

// Function keys carry no character, so the virtual-key code and the modifiers decide. With several
// modifiers held one alone counts, and the rows with two of them pin down which.
TEST(WindowsKeys, FunctionKeys) {
  // The codes of F1 to F12 follow one another from 0x70, hence the minus 1: f(1) is 0x70 and f(12)
  // is 0x7B. The row for F13 uses the next code, 0x7C.
  const auto f = [](int n) {
    return static_cast<std::uint16_t>(static_cast<int>(VirtualKey::kF1) + n -
                                      1);
  };
  const Case cases[] = {
      {"F1", Down(f(1), 0x3B, 0), Ext(ScanCode::kF1)},
      {"F10", Down(f(10), 0x44, 0), Ext(ScanCode::kF10)},
      {"F11", Down(f(11), 0x57, 0), Ext(ScanCode::kF11)},
      {"F12", Down(f(12), 0x58, 0), Ext(ScanCode::kF12)},
      {"Shift+F1", Down(f(1), 0x3B, 0, kShift), Ext(ScanCode::kShiftF1)},
      {"Shift+F12", Down(f(12), 0x58, 0, kShift), Ext(ScanCode::kShiftF12)},
      {"Ctrl+F5", Down(f(5), 0x3F, 0, kCtrl), Ext(ScanCode::kCtrlF5)},
      {"Ctrl+F11", Down(f(11), 0x57, 0, kRightCtrl), Ext(ScanCode::kCtrlF11)},
      {"Alt+F10", Down(f(10), 0x44, 0, kAlt), Ext(ScanCode::kAltF10)},
      {"right Alt+F12", Down(f(12), 0x58, 0, kRightAlt),
       Ext(ScanCode::kAltF12)},
      // Alt before Ctrl before Shift, as the PC's keyboard handler takes them.
      {"Ctrl+Shift+F1", Down(f(1), 0x3B, 0, kCtrl | kShift),
       Ext(ScanCode::kCtrlF1)},
      {"Alt+Shift+F2", Down(f(2), 0x3C, 0, kAlt | kShift),
       Ext(ScanCode::kAltF2)},
      {"Ctrl+Alt+F3", Down(f(3), 0x3D, 0, kCtrl | kAlt), Ext(ScanCode::kAltF3)},
      {"F13 has no PC code", Down(0x7C, 0x64, 0), kNoKey},
  };
  for (const Case& c : cases) Check(c);
}

// Without Alt the cursor keys and the keypad's give the same codes, so Left is 0x4B with and
// without kGray. With Alt the bit decides: the separate key gives an extended code and the
// keypad's gives none. Ctrl has codes of its own, but Shift+Left is the same key as Left.
TEST(WindowsKeys, CursorKeys) {
  const Case cases[] = {
      {"Up", Down(VirtualKey::kUp, 0x48, 0, kGray), Ext(ScanCode::kUp)},
      {"Down", Down(VirtualKey::kDown, 0x50, 0, kGray), Ext(ScanCode::kDown)},
      {"Left", Down(VirtualKey::kLeft, 0x4B, 0, kGray), Ext(ScanCode::kLeft)},
      {"Right", Down(VirtualKey::kRight, 0x4D, 0, kGray),
       Ext(ScanCode::kRight)},
      {"Home", Down(VirtualKey::kHome, 0x47, 0, kGray), Ext(ScanCode::kHome)},
      {"End", Down(VirtualKey::kEnd, 0x4F, 0, kGray), Ext(ScanCode::kEnd)},
      {"PgUp", Down(VirtualKey::kPrior, 0x49, 0, kGray), Ext(ScanCode::kPgUp)},
      {"PgDn", Down(VirtualKey::kNext, 0x51, 0, kGray), Ext(ScanCode::kPgDn)},
      {"Insert", Down(VirtualKey::kInsert, 0x52, 0, kGray),
       Ext(ScanCode::kInsert)},
      {"Delete", Down(VirtualKey::kDelete, 0x53, 0, kGray),
       Ext(ScanCode::kDelete)},
      {"the keypad's Left without Num Lock", Down(VirtualKey::kLeft, 0x4B, 0),
       Ext(ScanCode::kLeft)},
      {"Shift+Left gives the plain code",
       Down(VirtualKey::kLeft, 0x4B, 0, kShift | kGray), Ext(ScanCode::kLeft)},
      {"Ctrl+Left", Down(VirtualKey::kLeft, 0x4B, 0, kCtrl | kGray),
       Ext(ScanCode::kCtrlLeft)},
      {"Ctrl+Right", Down(VirtualKey::kRight, 0x4D, 0, kCtrl | kGray),
       Ext(ScanCode::kCtrlRight)},
      {"Ctrl+Home on the keypad", Down(VirtualKey::kHome, 0x47, 0, kCtrl),
       Ext(ScanCode::kCtrlHome)},
      {"Ctrl+End", Down(VirtualKey::kEnd, 0x4F, 0, kCtrl | kGray),
       Ext(ScanCode::kCtrlEnd)},
      {"Ctrl+PgUp", Down(VirtualKey::kPrior, 0x49, 0, kCtrl | kGray),
       Ext(ScanCode::kCtrlPgUp)},
      {"Ctrl+PgDn", Down(VirtualKey::kNext, 0x51, 0, kCtrl | kGray),
       Ext(ScanCode::kCtrlPgDn)},
      // The enhanced keyboard's codes, which the key poll drops.
      {"Ctrl+Up", Down(VirtualKey::kUp, 0x48, 0, kCtrl | kGray),
       Ext(ScanCode::kCtrlUp)},
      {"Ctrl+Delete", Down(VirtualKey::kDelete, 0x53, 0, kCtrl | kGray),
       Ext(ScanCode::kCtrlDelete)},
      {"Alt+Left, the cursor key",
       Down(VirtualKey::kLeft, 0x4B, 0, kAlt | kGray), Ext(ScanCode::kAltLeft)},
      {"Alt+Delete, the cursor key",
       Down(VirtualKey::kDelete, 0x53, 0, kAlt | kGray),
       Ext(ScanCode::kAltDelete)},
      // On the keypad Alt and the digits type a character by its number.
      {"Alt+Left on the keypad", Down(VirtualKey::kLeft, 0x4B, 0, kAlt),
       kNoKey},
      {"Alt+4 on the keypad with Num Lock",
       Down(Numpad(4), 0x4B, 0, kAlt | kNumLockOn), kNoKey},
  };
  for (const Case& c : cases) Check(c);
}

// With Alt alone the character in the record is ignored: Alt+A arrives with u'a' and still gives
// the character 0. Where Alt and Ctrl are both down the character decides instead: u'@' is typed
// as AltGr+Q, while a record with the character 0 falls back to the Alt code.
TEST(WindowsKeys, AltKeys) {
  const Case cases[] = {
      {"Alt+A", Down('A', 0x1E, u'a', kAlt), Ext(ScanCode::kAltA)},
      {"Alt+Q", Down('Q', 0x10, u'q', kAlt), Ext(ScanCode::kAltQ)},
      {"Alt+P", Down('P', 0x19, u'p', kAlt), Ext(ScanCode::kAltP)},
      {"Alt+L", Down('L', 0x26, u'l', kAlt), Ext(ScanCode::kAltL)},
      {"Alt+M", Down('M', 0x32, u'm', kAlt), Ext(ScanCode::kAltM)},
      // The letter counts, not where it sits: a German Z is where a US Y is.
      {"Alt+Z of a German keyboard", Down('Z', 0x15, u'z', kAlt),
       Ext(ScanCode::kAltZ)},
      {"Alt+Shift+A", Down('A', 0x1E, u'A', kAlt | kShift),
       Ext(ScanCode::kAltA)},
      {"Alt+1", Down('1', 0x02, u'1', kAlt), Ext(ScanCode::kAlt1)},
      {"Alt+0", Down('0', 0x0B, u'0', kAlt), Ext(ScanCode::kAlt0)},
      {"Alt+minus", Down(VirtualKey::kOemMinus, 0x0C, u'-', kAlt),
       Ext(ScanCode::kAltMinus)},
      {"Alt+equals", Down(VirtualKey::kOemPlus, 0x0D, u'=', kAlt),
       Ext(ScanCode::kAltEquals)},
      {"Alt+Enter", Down(VirtualKey::kReturn, 0x1C, u'\r', kAlt), kNoKey},
      {"Alt+Backspace", Down(VirtualKey::kBack, 0x0E, u'\b', kAlt), kNoKey},
      {"Alt+[", Down(0xDB, 0x1A, u'[', kAlt), kNoKey},
      {"Alt+Tab", Down(VirtualKey::kTab, 0x0F, u'\t', kAlt), kNoKey},
      // Right Alt with Ctrl is AltGr: its characters are characters.
      {"AltGr+Q of a German keyboard", Down('Q', 0x10, u'@', kAltGr),
       Char('@', 0x10)},
      {"AltGr+\\ of a German keyboard", Down(0xDB, 0x0C, u'\\', kAltGr),
       Char('\\', 0x0C)},
      {"AltGr with a key that types nothing is Alt", Down('A', 0x1E, 0, kAltGr),
       Ext(ScanCode::kAltA)},
  };
  for (const Case& c : cases) Check(c);
}

// These records have the character 0 and a virtual-key code without a PC key. The modifiers' own
// presses arrive with their bit already set, so they must not be taken for a combination.
TEST(WindowsKeys, KeysThatTypeNothing) {
  const Case cases[] = {
      {"Shift alone", Down(VirtualKey::kShift, 0x2A, 0, kShift), kNoKey},
      {"Ctrl alone", Down(VirtualKey::kControl, 0x1D, 0, kCtrl), kNoKey},
      {"Alt alone", Down(VirtualKey::kMenu, 0x38, 0, kAlt), kNoKey},
      {"Caps Lock", Down(VirtualKey::kCapital, 0x3A, 0), kNoKey},
      {"Num Lock", Down(VirtualKey::kNumLock, 0x45, 0, kGray), kNoKey},
      {"the keypad's 5 without Num Lock", Down(VirtualKey::kClear, 0x4C, 0),
       kNoKey},
      {"Pause", Down(VirtualKey::kPause, 0x45, 0), kNoKey},
  };
  for (const Case& c : cases) Check(c);
}

TEST(WindowsKeys, Releases) {
  // Down gives presses only, so each record here is turned into a release afterwards. The same
  // record as a press gives 'a', which leaves key_down as the sole reason for no key.
  ConsoleKeyRecord up = Down('A', 0x1E, u'a');
  up.key_down = false;
  EXPECT_EQ(PcKeyOfRecord(up), kNoKey) << "the release of a";

  // An extended key has no character, so its release must be refused on key_down as well;
  // otherwise one stroke of Left would move twice.
  ConsoleKeyRecord left = Down(VirtualKey::kLeft, 0x4B, 0, kGray);
  left.key_down = false;
  EXPECT_EQ(PcKeyOfRecord(left), kNoKey) << "the release of Left";

  // Alt held, then 1, 3, 2 on the keypad, then Alt let go: 'ä' (132 in code
  // page 437, which Windows gives as the character U+00E4).
  ConsoleKeyRecord alt_up = Down(VirtualKey::kMenu, 0x38, u'ä');
  // The one release that gives a key. Its scan code is that of Alt, 0x38, because no other key is
  // named in the record.
  alt_up.key_down = false;
  EXPECT_EQ(PcKeyOfRecord(alt_up), Char(0x84, 0x38))
      << "Alt let go after a number";

  // The same release with the character 0: the character, not the key, decides whether letting Alt
  // go types something.
  ConsoleKeyRecord plain_alt_up = Down(VirtualKey::kMenu, 0x38, 0);
  plain_alt_up.key_down = false;
  EXPECT_EQ(PcKeyOfRecord(plain_alt_up), kNoKey) << "Alt let go alone";
}

}  // namespace
}  // namespace zambrik
