#include "platform/browser/keys.h"

#include "platform/control_codes.h"
#include "platform/cp437.h"
#include "platform/utf8.h"

namespace zambrik {
namespace {

// The function and cursor keys by the browser's names: the PC's code for
// each alone, which ModifiedScanCode turns into its code with Shift, Ctrl or
// Alt.
struct NamedExtendedKey {
  std::string_view name;
  ScanCode plain;
};

constexpr NamedExtendedKey kExtendedKeys[] = {
    {"F1", ScanCode::kF1},          {"F2", ScanCode::kF2},
    {"F3", ScanCode::kF3},          {"F4", ScanCode::kF4},
    {"F5", ScanCode::kF5},          {"F6", ScanCode::kF6},
    {"F7", ScanCode::kF7},          {"F8", ScanCode::kF8},
    {"F9", ScanCode::kF9},          {"F10", ScanCode::kF10},
    {"F11", ScanCode::kF11},        {"F12", ScanCode::kF12},
    {"ArrowUp", ScanCode::kUp},     {"ArrowDown", ScanCode::kDown},
    {"ArrowLeft", ScanCode::kLeft}, {"ArrowRight", ScanCode::kRight},
    {"Home", ScanCode::kHome},      {"End", ScanCode::kEnd},
    {"PageUp", ScanCode::kPgUp},    {"PageDown", ScanCode::kPgDn},
    {"Insert", ScanCode::kInsert},  {"Delete", ScanCode::kDelete},
};

// The keys that type a control code, alone and with Ctrl (the PC's codes:
// Ctrl+Enter is a line feed, Ctrl+Backspace DEL).
struct NamedControlKey {
  std::string_view name;
  char plain;
  char ctrl;
};

constexpr char kDel = 0x7F;

constexpr NamedControlKey kControlKeys[] = {
    {"Enter", kCarriageReturn, kLineFeed},
    {"Escape", kEscape, kEscape},
    {"Backspace", kBackspace, kDel},
    {"Tab", kTab, 0},  // Ctrl+Tab has no PC code
};

bool Has(const DomKeyPress& press, std::uint32_t bits) {
  return (press.modifiers & bits) != 0;
}

// The letter, digit, '-' or '=' of a physical key ("KeyQ" -> 'q',
// "Digit1" -> '1', "Minus" -> '-'), or 0.
char CharacterOfCode(std::string_view code) {
  if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' &&
      code[3] <= 'Z') {
    return static_cast<char>(code[3] - 'A' + 'a');
  }
  if (code.size() == 6 && code.substr(0, 5) == "Digit" && code[5] >= '0' &&
      code[5] <= '9') {
    return code[5];
  }
  if (code == "Minus") return '-';
  if (code == "Equal") return '=';
  return 0;
}

// Ctrl with a character: the PC's control codes, Ctrl+2 an extended key.
std::optional<PcKey> CtrlCharacter(long character, char physical) {
  if (physical >= 'a' && physical <= 'z') {
    return CharacterKey(static_cast<char>(physical - 'a' + 1));
  }
  if (character >= 'a' && character <= 'z') {
    return CharacterKey(static_cast<char>(character - 'a' + 1));
  }
  if (character >= 'A' && character <= 'Z') {
    return CharacterKey(static_cast<char>(character - 'A' + 1));
  }
  switch (character) {
    case '2':
    case '@':
      return ExtendedKey(ScanCode::kCtrl2);
    case '[':
      return CharacterKey(kEscape);
    case '\\':
      return CharacterKey(0x1C);
    case ']':
      return CharacterKey(0x1D);
    case '6':
    case '^':
      return CharacterKey(0x1E);
    case '-':
    case '_':
      return CharacterKey(0x1F);
    default:
      return std::nullopt;
  }
}

}  // namespace

long SingleCharacter(std::string_view utf8) {
  if (utf8.empty()) return -1;
  const Utf8CodePoint first = FirstUtf8CodePoint(utf8, false);
  if (first.character == kNotUtf8 || first.length != utf8.size()) return -1;
  return static_cast<long>(first.character);
}

std::optional<PcKey> PcKeyOfPress(const DomKeyPress& press) {
  if (Has(press, kDomMeta)) return std::nullopt;
  const bool alt = Has(press, kDomAlt) && !Has(press, kDomAltGraph);
  const bool ctrl = Has(press, kDomCtrl) && !Has(press, kDomAltGraph);
  const bool shift = Has(press, kDomShift);

  for (const NamedExtendedKey& named : kExtendedKeys) {
    if (named.name != press.key) continue;
    std::optional<ScanCode> code = named.plain;
    if (alt) {
      code = ModifiedScanCode(named.plain, KeyModifier::kAlt);
    } else if (ctrl) {
      code = ModifiedScanCode(named.plain, KeyModifier::kCtrl);
    } else if (shift) {
      code = ModifiedScanCode(named.plain, KeyModifier::kShift);
    }
    if (!code) return std::nullopt;
    return ExtendedKey(*code);
  }
  for (const NamedControlKey& named : kControlKeys) {
    if (named.name != press.key) continue;
    if (alt) return std::nullopt;
    if (named.plain == kTab && shift && !ctrl) {
      return ExtendedKey(ScanCode::kShiftTab);
    }
    const char typed = ctrl ? named.ctrl : named.plain;
    if (typed == 0) return std::nullopt;
    return CharacterKey(typed);
  }

  const long character = SingleCharacter(press.key);
  if (character < 0x20 || character == 0x7F) return std::nullopt;
  if (alt && ctrl) {
    // AltGr as Windows reports it: the character the layout types.
  } else if (alt) {
    const std::optional<ScanCode> code =
        AltScanCode(CharacterOfCode(press.code));
    if (!code) return std::nullopt;
    return ExtendedKey(*code);
  } else if (ctrl) {
    return CtrlCharacter(character, CharacterOfCode(press.code));
  }
  return CharacterKey(Cp437Byte(static_cast<char32_t>(character)));
}

}  // namespace zambrik
