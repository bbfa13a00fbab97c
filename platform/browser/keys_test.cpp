#include "platform/browser/keys.h"

#include <gtest/gtest.h>

#include <optional>

namespace zambrik {
namespace {

struct PressCase {
  const char* key;
  const char* code;
  std::uint32_t modifiers;
  std::optional<PcKey> expected;
};

constexpr PcKey Extended(unsigned char scan) { return PcKey{0, scan}; }
constexpr PcKey Character(unsigned char c) { return PcKey{c, 0}; }

TEST(BrowserKeysTest, PressesBecomeThePcKeys) {
  const PressCase cases[] = {
      // Characters, as the layout types them; code page 437 or '?'.
      {"a", "KeyA", 0, Character('a')},
      {"A", "KeyA", kDomShift, Character('A')},
      {"+", "Equal", kDomShift, Character('+')},
      {"\xC3\xA4", "Quote", 0, Character(0x84)},               // 'ä'
      {"\xE2\x82\xAC", "KeyE", kDomAltGraph, Character('?')},  // '€'
      {" ", "Space", 0, Character(' ')},
      // The keys that type control codes.
      {"Enter", "Enter", 0, Character(0x0D)},
      {"Enter", "NumpadEnter", 0, Character(0x0D)},
      {"Enter", "Enter", kDomCtrl, Character(0x0A)},
      {"Escape", "Escape", 0, Character(0x1B)},
      {"Backspace", "Backspace", 0, Character(0x08)},
      {"Backspace", "Backspace", kDomCtrl, Character(0x7F)},
      {"Tab", "Tab", 0, Character(0x09)},
      {"Tab", "Tab", kDomShift, Extended(0x0F)},
      {"Tab", "Tab", kDomCtrl, std::nullopt},
      {"Enter", "Enter", kDomAlt, std::nullopt},
      // Cursor and function keys, Alt before Ctrl before Shift.
      {"ArrowLeft", "ArrowLeft", 0, Extended(0x4B)},
      {"ArrowLeft", "ArrowLeft", kDomShift, Extended(0x4B)},
      {"ArrowLeft", "ArrowLeft", kDomCtrl, Extended(0x73)},
      {"ArrowUp", "ArrowUp", kDomCtrl, Extended(0x8D)},  // the poll drops it
      {"Home", "Home", 0, Extended(0x47)},
      {"PageDown", "PageDown", 0, Extended(0x51)},
      {"Insert", "Insert", 0, Extended(0x52)},
      {"Delete", "Delete", 0, Extended(0x53)},
      {"F1", "F1", 0, Extended(0x3B)},
      {"F1", "F1", kDomShift, Extended(0x54)},
      {"F1", "F1", kDomCtrl | kDomShift, Extended(0x5E)},
      {"F1", "F1", kDomAlt | kDomCtrl, Extended(0x68)},
      {"F10", "F10", 0, Extended(0x44)},
      {"F11", "F11", 0, Extended(0x85)},
      {"F12", "F12", kDomAlt, Extended(0x8C)},
      // Alt takes the physical key, whatever the value (a Mac's Option).
      {"a", "KeyA", kDomAlt, Extended(0x1E)},
      {"\xC3\xA5", "KeyA", kDomAlt, Extended(0x1E)},  // Option+A: 'å'
      {"1", "Digit1", kDomAlt, Extended(0x78)},
      {"-", "Minus", kDomAlt, Extended(0x82)},
      {",", "Comma", kDomAlt, std::nullopt},
      // Ctrl with a character: the PC's control codes.
      {"c", "KeyC", kDomCtrl, Character(0x03)},
      {"Z", "KeyZ", kDomCtrl | kDomShift, Character(0x1A)},
      {"2", "Digit2", kDomCtrl, Extended(0x03)},
      {"[", "BracketLeft", kDomCtrl, Character(0x1B)},
      {"1", "Digit1", kDomCtrl, std::nullopt},
      // AltGr, alone or as Ctrl and Alt together: the character.
      {"@", "KeyQ", kDomAltGraph | kDomCtrl | kDomAlt, Character('@')},
      {"@", "KeyQ", kDomCtrl | kDomAlt, Character('@')},
      // Nothing typed, or the browser's own.
      {"Shift", "ShiftLeft", kDomShift, std::nullopt},
      {"Control", "ControlLeft", kDomCtrl, std::nullopt},
      {"CapsLock", "CapsLock", 0, std::nullopt},
      {"Dead", "Backquote", 0, std::nullopt},
      {"r", "KeyR", kDomMeta, std::nullopt},
  };
  for (const PressCase& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + c.code + " " +
                 std::to_string(c.modifiers));
    const std::optional<PcKey> key =
        PcKeyOfPress(DomKeyPress{c.key, c.code, c.modifiers});
    ASSERT_EQ(key.has_value(), c.expected.has_value());
    if (key) {
      EXPECT_EQ(key->character, c.expected->character);
      EXPECT_EQ(key->scan, c.expected->scan);
    }
  }
}

TEST(KeyValueTest, SingleCharacterOfAKeyValue) {
  EXPECT_EQ(SingleCharacter("a"), 'a');
  EXPECT_EQ(SingleCharacter("\xC3\xA4"), 0xE4);
  EXPECT_EQ(SingleCharacter("\xF0\x9F\x98\x80"), 0x1F600);
  EXPECT_EQ(SingleCharacter("ab"), -1);
  EXPECT_EQ(SingleCharacter("Enter"), -1);
  EXPECT_EQ(SingleCharacter(""), -1);
  EXPECT_EQ(SingleCharacter("\xC3"), -1);
}

}  // namespace
}  // namespace zambrik
