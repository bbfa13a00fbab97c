#include "platform/windows_keys.h"

#include "platform/cp437.h"

namespace zambrik {
namespace {

// The function and cursor keys with the PC's codes for them alone and with
// Shift, Ctrl and Alt. Shift with a cursor key gives the plain key's code,
// as on the PC.
struct ExtendedKey {
  VirtualKey key;
  ScanCode plain;
  ScanCode shift;
  ScanCode ctrl;
  ScanCode alt;
  bool cursor;  // a cursor or editing key, also on the numeric keypad
};

constexpr ExtendedKey kExtendedKeys[] = {
    {VirtualKey::kF1, ScanCode::kF1, ScanCode::kShiftF1, ScanCode::kCtrlF1,
     ScanCode::kAltF1, false},
    {VirtualKey::kF2, ScanCode::kF2, ScanCode::kShiftF2, ScanCode::kCtrlF2,
     ScanCode::kAltF2, false},
    {VirtualKey::kF3, ScanCode::kF3, ScanCode::kShiftF3, ScanCode::kCtrlF3,
     ScanCode::kAltF3, false},
    {VirtualKey::kF4, ScanCode::kF4, ScanCode::kShiftF4, ScanCode::kCtrlF4,
     ScanCode::kAltF4, false},
    {VirtualKey::kF5, ScanCode::kF5, ScanCode::kShiftF5, ScanCode::kCtrlF5,
     ScanCode::kAltF5, false},
    {VirtualKey::kF6, ScanCode::kF6, ScanCode::kShiftF6, ScanCode::kCtrlF6,
     ScanCode::kAltF6, false},
    {VirtualKey::kF7, ScanCode::kF7, ScanCode::kShiftF7, ScanCode::kCtrlF7,
     ScanCode::kAltF7, false},
    {VirtualKey::kF8, ScanCode::kF8, ScanCode::kShiftF8, ScanCode::kCtrlF8,
     ScanCode::kAltF8, false},
    {VirtualKey::kF9, ScanCode::kF9, ScanCode::kShiftF9, ScanCode::kCtrlF9,
     ScanCode::kAltF9, false},
    {VirtualKey::kF10, ScanCode::kF10, ScanCode::kShiftF10, ScanCode::kCtrlF10,
     ScanCode::kAltF10, false},
    {VirtualKey::kF11, ScanCode::kF11, ScanCode::kShiftF11, ScanCode::kCtrlF11,
     ScanCode::kAltF11, false},
    {VirtualKey::kF12, ScanCode::kF12, ScanCode::kShiftF12, ScanCode::kCtrlF12,
     ScanCode::kAltF12, false},
    {VirtualKey::kUp, ScanCode::kUp, ScanCode::kUp, ScanCode::kCtrlUp,
     ScanCode::kAltUp, true},
    {VirtualKey::kDown, ScanCode::kDown, ScanCode::kDown, ScanCode::kCtrlDown,
     ScanCode::kAltDown, true},
    {VirtualKey::kLeft, ScanCode::kLeft, ScanCode::kLeft, ScanCode::kCtrlLeft,
     ScanCode::kAltLeft, true},
    {VirtualKey::kRight, ScanCode::kRight, ScanCode::kRight,
     ScanCode::kCtrlRight, ScanCode::kAltRight, true},
    {VirtualKey::kHome, ScanCode::kHome, ScanCode::kHome, ScanCode::kCtrlHome,
     ScanCode::kAltHome, true},
    {VirtualKey::kEnd, ScanCode::kEnd, ScanCode::kEnd, ScanCode::kCtrlEnd,
     ScanCode::kAltEnd, true},
    {VirtualKey::kPrior, ScanCode::kPgUp, ScanCode::kPgUp, ScanCode::kCtrlPgUp,
     ScanCode::kAltPgUp, true},
    {VirtualKey::kNext, ScanCode::kPgDn, ScanCode::kPgDn, ScanCode::kCtrlPgDn,
     ScanCode::kAltPgDn, true},
    {VirtualKey::kInsert, ScanCode::kInsert, ScanCode::kInsert,
     ScanCode::kCtrlInsert, ScanCode::kAltInsert, true},
    {VirtualKey::kDelete, ScanCode::kDelete, ScanCode::kDelete,
     ScanCode::kCtrlDelete, ScanCode::kAltDelete, true},
};

// Alt with a letter, A to Z.
constexpr ScanCode kAltLetters[26] = {
    ScanCode::kAltA, ScanCode::kAltB, ScanCode::kAltC, ScanCode::kAltD,
    ScanCode::kAltE, ScanCode::kAltF, ScanCode::kAltG, ScanCode::kAltH,
    ScanCode::kAltI, ScanCode::kAltJ, ScanCode::kAltK, ScanCode::kAltL,
    ScanCode::kAltM, ScanCode::kAltN, ScanCode::kAltO, ScanCode::kAltP,
    ScanCode::kAltQ, ScanCode::kAltR, ScanCode::kAltS, ScanCode::kAltT,
    ScanCode::kAltU, ScanCode::kAltV, ScanCode::kAltW, ScanCode::kAltX,
    ScanCode::kAltY, ScanCode::kAltZ,
};

// Alt with a digit of the top row, 0 to 9.
constexpr ScanCode kAltDigits[10] = {
    ScanCode::kAlt0, ScanCode::kAlt1, ScanCode::kAlt2, ScanCode::kAlt3,
    ScanCode::kAlt4, ScanCode::kAlt5, ScanCode::kAlt6, ScanCode::kAlt7,
    ScanCode::kAlt8, ScanCode::kAlt9,
};

// Keys whose character is the same on every layout, for a record that does
// not say it: Wine's console gives Escape without its character.
struct FixedKey {
  VirtualKey key;
  char16_t character;
};

constexpr FixedKey kFixedKeys[] = {
    {VirtualKey::kEscape, 0x1B},
    {VirtualKey::kReturn, u'\r'},
    {VirtualKey::kBack, u'\b'},
    {VirtualKey::kTab, u'\t'},
};

constexpr char16_t kFirstHighSurrogate = 0xD800;
constexpr char16_t kFirstLowSurrogate = 0xDC00;
constexpr char16_t kLastLowSurrogate = 0xDFFF;
constexpr char16_t kSpace = 0x20;
constexpr char16_t kDel = 0x7F;
constexpr unsigned char kMissing = '?';

enum class Modifier { kNone, kShift, kCtrl, kAlt };

bool Has(const ConsoleKeyRecord& record, std::uint32_t bits) {
  return (record.control_state & bits) != 0;
}

PcKey Extended(ScanCode code) {
  return PcKey{0, static_cast<unsigned char>(code)};
}

// The character of one UTF-16 unit, the second unit of a pair standing for
// the whole character.
std::optional<PcKey> CharacterKey(const ConsoleKeyRecord& record) {
  const char16_t c = record.character;
  const auto scan = static_cast<unsigned char>(record.scan_code);
  if (c >= kFirstHighSurrogate && c < kFirstLowSurrogate) return std::nullopt;
  if (c >= kFirstLowSurrogate && c <= kLastLowSurrogate) {
    return PcKey{kMissing, scan};
  }
  return PcKey{static_cast<unsigned char>(Cp437Byte(c)), scan};
}

std::optional<PcKey> AltKey(VirtualKey key) {
  const auto code = static_cast<std::uint16_t>(key);
  const auto a = static_cast<std::uint16_t>(VirtualKey::kA);
  const auto zero = static_cast<std::uint16_t>(VirtualKey::k0);
  if (key >= VirtualKey::kA && key <= VirtualKey::kZ) {
    return Extended(kAltLetters[code - a]);
  }
  if (key >= VirtualKey::k0 && key <= VirtualKey::k9) {
    return Extended(kAltDigits[code - zero]);
  }
  if (key == VirtualKey::kOemMinus) return Extended(ScanCode::kAltMinus);
  if (key == VirtualKey::kOemPlus) return Extended(ScanCode::kAltEquals);
  // Alt with Enter, Backspace, Escape, a punctuation key or the keypad: the
  // PC's codes for those are none that the program takes.
  return std::nullopt;
}

}  // namespace

// 1. A release is no key, except Alt's at the end of a character typed by
//    its number.
// 2. The modifier that counts, with AltGr and a character standing for that
//    character.
// 3. The function and cursor keys by their table.
// 4. Shift+Tab, Ctrl+2, and Ctrl+Break, which is no key.
// 5. Alt with a letter, digit, minus or equals.
// 6. Any other key: the character it types, Escape, Enter, Backspace and
//    Tab theirs also when the record leaves it out; with Ctrl, only a control
//    code.
std::optional<PcKey> PcKeyOfRecord(const ConsoleKeyRecord& record) {
  const auto key = static_cast<VirtualKey>(record.virtual_key);
  if (!record.key_down) {
    if (key == VirtualKey::kMenu && record.character != 0) {
      return CharacterKey(record);
    }
    return std::nullopt;
  }

  const bool alt = Has(record, kLeftAltPressed | kRightAltPressed);
  const bool ctrl = Has(record, kLeftCtrlPressed | kRightCtrlPressed);
  if (alt && ctrl && record.character != 0) return CharacterKey(record);
  Modifier modifier = Modifier::kNone;
  if (alt) {
    modifier = Modifier::kAlt;
  } else if (ctrl) {
    modifier = Modifier::kCtrl;
  } else if (Has(record, kShiftPressed)) {
    modifier = Modifier::kShift;
  }

  for (const ExtendedKey& row : kExtendedKeys) {
    if (row.key != key) continue;
    switch (modifier) {
      case Modifier::kNone:
        return Extended(row.plain);
      case Modifier::kShift:
        return Extended(row.shift);
      case Modifier::kCtrl:
        return Extended(row.ctrl);
      case Modifier::kAlt:
        // On the keypad, Alt begins a character's number.
        if (row.cursor && !Has(record, kEnhancedKey)) return std::nullopt;
        return Extended(row.alt);
    }
  }

  switch (key) {
    case VirtualKey::kTab:
      if (modifier == Modifier::kShift) return Extended(ScanCode::kShiftTab);
      if (modifier != Modifier::kNone) return std::nullopt;  // Ctrl+Tab
      break;
    case VirtualKey::k2:
      if (modifier == Modifier::kCtrl) return Extended(ScanCode::kCtrl2);
      break;
    case VirtualKey::kCancel:
      return std::nullopt;
    default:
      break;
  }

  if (modifier == Modifier::kAlt) return AltKey(key);
  if (record.character == 0 && modifier != Modifier::kCtrl) {
    for (const FixedKey& fixed : kFixedKeys) {
      if (fixed.key != key) continue;
      ConsoleKeyRecord typed = record;
      typed.character = fixed.character;
      return CharacterKey(typed);
    }
  }
  if (record.character == 0) return std::nullopt;
  if (modifier == Modifier::kCtrl && record.character > kSpace &&
      record.character != kDel) {
    return std::nullopt;  // Ctrl+1, Ctrl+; and the like type nothing
  }
  return CharacterKey(record);
}

}  // namespace zambrik
