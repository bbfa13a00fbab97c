#include "platform/windows/keys.h"

#include "platform/cp437.h"

namespace zambrik {
namespace {

// The function and cursor keys: the PC's code for each alone, which
// ModifiedScanCode turns into its code with Shift, Ctrl or Alt.
struct ExtendedKeyOfRecord {
  VirtualKey key;
  ScanCode plain;
  bool cursor;  // a cursor or editing key, also on the numeric keypad
};

constexpr ExtendedKeyOfRecord kExtendedKeys[] = {
    {VirtualKey::kF1, ScanCode::kF1, false},
    {VirtualKey::kF2, ScanCode::kF2, false},
    {VirtualKey::kF3, ScanCode::kF3, false},
    {VirtualKey::kF4, ScanCode::kF4, false},
    {VirtualKey::kF5, ScanCode::kF5, false},
    {VirtualKey::kF6, ScanCode::kF6, false},
    {VirtualKey::kF7, ScanCode::kF7, false},
    {VirtualKey::kF8, ScanCode::kF8, false},
    {VirtualKey::kF9, ScanCode::kF9, false},
    {VirtualKey::kF10, ScanCode::kF10, false},
    {VirtualKey::kF11, ScanCode::kF11, false},
    {VirtualKey::kF12, ScanCode::kF12, false},
    {VirtualKey::kUp, ScanCode::kUp, true},
    {VirtualKey::kDown, ScanCode::kDown, true},
    {VirtualKey::kLeft, ScanCode::kLeft, true},
    {VirtualKey::kRight, ScanCode::kRight, true},
    {VirtualKey::kHome, ScanCode::kHome, true},
    {VirtualKey::kEnd, ScanCode::kEnd, true},
    {VirtualKey::kPrior, ScanCode::kPgUp, true},
    {VirtualKey::kNext, ScanCode::kPgDn, true},
    {VirtualKey::kInsert, ScanCode::kInsert, true},
    {VirtualKey::kDelete, ScanCode::kDelete, true},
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

bool Has(const ConsoleKeyRecord& record, std::uint32_t bits) {
  return (record.control_state & bits) != 0;
}

// The character of one UTF-16 unit, the second unit of a pair standing for
// the whole character.
std::optional<PcKey> TypedKey(const ConsoleKeyRecord& record) {
  const char16_t c = record.character;
  const auto scan = static_cast<unsigned char>(record.scan_code);
  if (c >= kFirstHighSurrogate && c < kFirstLowSurrogate) return std::nullopt;
  if (c >= kFirstLowSurrogate && c <= kLastLowSurrogate) {
    return PcKey{kMissing, scan};
  }
  return PcKey{static_cast<unsigned char>(Cp437Byte(c)), scan};
}

// Alt with a letter, a digit, minus or equals; the virtual-key codes of
// the letters and digits are their upper-case characters. Alt with Enter,
// Backspace, Escape, a punctuation key or the keypad: the PC's codes for
// those are none that the program takes.
std::optional<PcKey> AltKey(VirtualKey key) {
  char typed = 0;
  if ((key >= VirtualKey::kA && key <= VirtualKey::kZ) ||
      (key >= VirtualKey::k0 && key <= VirtualKey::k9)) {
    typed = static_cast<char>(key);
  } else if (key == VirtualKey::kOemMinus) {
    typed = '-';
  } else if (key == VirtualKey::kOemPlus) {
    typed = '=';
  }
  const std::optional<ScanCode> code = AltScanCode(typed);
  if (!code) return std::nullopt;
  return ExtendedKey(*code);
}

}  // namespace

// A release is no key, except Alt's at the end of a character typed by its
// number. Of the modifiers one counts (Alt, then Ctrl, then Shift); AltGr
// with a character stands for that character. The function and cursor keys
// go by their table; then Shift+Tab, Ctrl+2, and Ctrl+Break, which is no
// key; then Alt with a letter, digit, minus or equals. Any other key gives
// the character it types (Escape, Enter, Backspace and Tab theirs also when
// the record leaves it out), and with Ctrl only a control code.
std::optional<PcKey> PcKeyOfRecord(const ConsoleKeyRecord& record) {
  const auto key = static_cast<VirtualKey>(record.virtual_key);
  if (!record.key_down) {
    if (key == VirtualKey::kMenu && record.character != 0) {
      return TypedKey(record);
    }
    return std::nullopt;
  }

  const bool alt = Has(record, kLeftAltPressed | kRightAltPressed);
  const bool ctrl = Has(record, kLeftCtrlPressed | kRightCtrlPressed);
  if (alt && ctrl && record.character != 0) return TypedKey(record);
  std::optional<KeyModifier> modifier;
  if (alt) {
    modifier = KeyModifier::kAlt;
  } else if (ctrl) {
    modifier = KeyModifier::kCtrl;
  } else if (Has(record, kShiftPressed)) {
    modifier = KeyModifier::kShift;
  }

  for (const ExtendedKeyOfRecord& row : kExtendedKeys) {
    if (row.key != key) continue;
    if (!modifier) return ExtendedKey(row.plain);
    // On the keypad, Alt begins a character's number.
    if (modifier == KeyModifier::kAlt && row.cursor &&
        !Has(record, kEnhancedKey)) {
      return std::nullopt;
    }
    const std::optional<ScanCode> code = ModifiedScanCode(row.plain, *modifier);
    if (!code) return std::nullopt;
    return ExtendedKey(*code);
  }

  switch (key) {
    case VirtualKey::kTab:
      if (modifier == KeyModifier::kShift) {
        return ExtendedKey(ScanCode::kShiftTab);
      }
      if (modifier) return std::nullopt;  // Ctrl+Tab
      break;
    case VirtualKey::k2:
      if (modifier == KeyModifier::kCtrl) return ExtendedKey(ScanCode::kCtrl2);
      break;
    case VirtualKey::kCancel:
      return std::nullopt;
    default:
      break;
  }

  if (modifier == KeyModifier::kAlt) return AltKey(key);
  if (record.character == 0 && modifier != KeyModifier::kCtrl) {
    for (const FixedKey& fixed : kFixedKeys) {
      if (fixed.key != key) continue;
      ConsoleKeyRecord typed = record;
      typed.character = fixed.character;
      return TypedKey(typed);
    }
  }
  if (record.character == 0) return std::nullopt;
  if (modifier == KeyModifier::kCtrl && record.character > kSpace &&
      record.character != kDel) {
    return std::nullopt;  // Ctrl+1, Ctrl+; and the like type nothing
  }
  return TypedKey(record);
}

}  // namespace zambrik
