#pragma once

// A key as the PC keyboard gives it: a character code, or the character 0
// and a scan code for an extended key (a function key, a cursor key, Alt
// with a letter, ...).

#include <optional>
#include <string>

namespace zambrik {

/// The PC keyboard's scan codes of the extended keys (the second byte of an
/// extended key's text).
// Laid out as a table, one group of keys a line.
// clang-format off
enum class ScanCode : unsigned char {
  kCtrlBreak = 0x00,
  kCtrl2 = 0x03,
  kShiftTab = 0x0F,
  // Alt with a letter, in the order of the keyboard's rows.
  kAltQ = 0x10, kAltW, kAltE, kAltR, kAltT, kAltY, kAltU, kAltI, kAltO, kAltP,
  kAltA = 0x1E, kAltS, kAltD, kAltF, kAltG, kAltH, kAltJ, kAltK, kAltL,
  kAltZ = 0x2C, kAltX, kAltC, kAltV, kAltB, kAltN, kAltM,
  kF1 = 0x3B, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10,
  kHome = 0x47, kUp = 0x48, kPgUp = 0x49,
  kLeft = 0x4B, kRight = 0x4D,
  kEnd = 0x4F, kDown = 0x50, kPgDn = 0x51, kInsert = 0x52, kDelete = 0x53,
  kShiftF1 = 0x54, kShiftF2, kShiftF3, kShiftF4, kShiftF5, kShiftF6,
  kShiftF7, kShiftF8, kShiftF9, kShiftF10,
  kCtrlF1 = 0x5E, kCtrlF2, kCtrlF3, kCtrlF4, kCtrlF5, kCtrlF6, kCtrlF7,
  kCtrlF8, kCtrlF9, kCtrlF10,
  kAltF1 = 0x68, kAltF2, kAltF3, kAltF4, kAltF5, kAltF6, kAltF7, kAltF8,
  kAltF9, kAltF10,
  kCtrlLeft = 0x73, kCtrlRight = 0x74, kCtrlEnd = 0x75, kCtrlPgDn = 0x76,
  kCtrlHome = 0x77,
  // Alt with the top row: 1 to 9, 0, minus, equals.
  kAlt1 = 0x78, kAlt2, kAlt3, kAlt4, kAlt5, kAlt6, kAlt7, kAlt8, kAlt9, kAlt0,
  kAltMinus = 0x82, kAltEquals = 0x83,
  kCtrlPgUp = 0x84,
  kF11 = 0x85, kF12 = 0x86, kShiftF11 = 0x87, kShiftF12 = 0x88,
  kCtrlF11 = 0x89, kCtrlF12 = 0x8A, kAltF11 = 0x8B, kAltF12 = 0x8C,
  // The enhanced keyboard's codes for the cursor keys with Ctrl or Alt that
  // the key poll discards.
  kCtrlUp = 0x8D, kCtrlDown = 0x91, kCtrlInsert = 0x92, kCtrlDelete = 0x93,
  kAltHome = 0x97, kAltUp = 0x98, kAltPgUp = 0x99, kAltLeft = 0x9B,
  kAltRight = 0x9D, kAltEnd = 0x9F, kAltDown = 0xA0, kAltPgDn = 0xA1,
  kAltInsert = 0xA2, kAltDelete = 0xA3,
};
// clang-format on

/// One key press, as the PC's keyboard service gives it.
struct PcKey {
  /// The character code in code page 437; 0 for an extended key.
  unsigned char character = 0;
  /// For an extended key, which key it is. For an ordinary key the key's
  /// scan code where the host knows it, else 0; the program does not look
  /// at it.
  unsigned char scan = 0;

  bool operator==(const PcKey& other) const {
    return character == other.character && scan == other.scan;
  }
  bool operator!=(const PcKey& other) const { return !(*this == other); }
};

/// The key of a character: 'a' -> {'a', 0}.
constexpr PcKey CharacterKey(char character) {
  return PcKey{static_cast<unsigned char>(character), 0};
}

/// An extended key: ScanCode::kLeft -> {0, 0x4B}.
constexpr PcKey ExtendedKey(ScanCode code) {
  return PcKey{0, static_cast<unsigned char>(code)};
}

/// A modifier that turns a cursor or function key into another PC key.
enum class KeyModifier { kShift, kCtrl, kAlt };

/// The scan code of the cursor or function key `plain` with `modifier`, as
/// the PC gives it: F1 with Shift kShiftF1, Left with Ctrl kCtrlLeft, Up with
/// Alt kAltUp; Shift with a cursor key is the plain key. None for any other
/// key, which no modifier changes so.
std::optional<ScanCode> ModifiedScanCode(ScanCode plain, KeyModifier modifier);

/// The scan code of Alt with the key that types `character`: a letter of
/// either case ('q' -> kAltQ), a digit ('1' -> kAlt1), '-' or '='. None for
/// any other character, whose Alt codes the program has no use for.
std::optional<ScanCode> AltScanCode(char character);

/// The key text the key poll gives for `key`: its character, or the
/// character 0 and the scan code for an extended key.
/// {'a', 0x1E} -> "a"; {0, 0x4B} -> "\0K".
inline std::string KeyText(PcKey key) {
  if (key.character != 0)
    return std::string(1, static_cast<char>(key.character));
  return std::string{'\0', static_cast<char>(key.scan)};
}

}  // namespace zambrik
