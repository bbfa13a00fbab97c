#pragma once

// The keys of a web page turned into the keys of a PC keyboard. The page
// hands on each key press as the browser tells it (KeyboardEvent): the key's
// value (a character, or a name such as "ArrowLeft" or "F1"), the physical
// key's code ("KeyQ", "Digit1"), and the state of Shift, Ctrl, Alt, AltGr
// and Meta; the PC gives one character, or the character 0 and a scan code
// for an extended key (PcKey, platform/pc_key.h).
//
// Which modifier counts is decided as the PC's keyboard handler decides it:
// Alt before Ctrl, Ctrl before Shift. Alt with a letter or digit takes the
// physical key, since a Mac's Option turns the value into another
// character. Ctrl and Alt together with a character are AltGr, as browsers
// on Windows report it: the character typed ('@' on a German keyboard).
//
//   "a"                          -> 'a'
//   "ä"                          -> 0x84; "€" -> '?'
//   "Enter", "Escape"            -> 13, 27
//   Ctrl "Enter"                 -> 10
//   "Backspace"                  -> 8; Ctrl "Backspace" -> 127
//   "ArrowLeft"                  -> 0, 0x4B
//   Ctrl "ArrowLeft"             -> 0, 0x73
//   Shift "F1"                   -> 0, 0x54
//   Alt "a" (code "KeyA")        -> 0, 0x1E
//   Ctrl "c"                     -> 3 (an ordinary key, nothing stops)
//   Ctrl "2"                     -> 0, 0x03
//   Shift "Tab"                  -> 0, 0x0F
//   "Shift", "Control", Meta "r" -> no key

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/pc_key.h"

namespace zambrik {

/// The modifier bits of a key press, as the page passes them (web/page.js
/// names them alike, in DomModifier).
constexpr std::uint32_t kDomShift = 1;
constexpr std::uint32_t kDomCtrl = 2;
constexpr std::uint32_t kDomAlt = 4;
constexpr std::uint32_t kDomAltGraph = 8;
constexpr std::uint32_t kDomMeta = 16;

/// One key press of the page: KeyboardEvent's `key` and `code` in UTF-8,
/// and its modifiers.
struct DomKeyPress {
  std::string_view key;
  std::string_view code;
  std::uint32_t modifiers = 0;
};

/// The one character of a key's value, or -1 when it holds none or more than
/// one: "a" -> 'a', "ä" -> U+00E4, "ab" -> -1, "Enter" -> -1.
long SingleCharacter(std::string_view utf8);

/// The PC key of a key press, or none: for a key that types nothing (Shift,
/// Ctrl or Alt alone, Caps Lock), for one whose PC code the program does
/// not know (Ctrl+1, Alt+Enter), and for every key with Meta, which belongs
/// to the browser. A character outside code page 437 is '?'.
std::optional<PcKey> PcKeyOfPress(const DomKeyPress& press);

}  // namespace zambrik
