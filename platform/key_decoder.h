#pragma once

// What a terminal sends for a key, turned into the key of a PC keyboard: one
// character, or the character 0 and a scan code for an extended key.
//
// The decoder is pure: the key reader hands it the bytes that have arrived
// and learns how many of them make up the first key. It reports the scan code
// the PC gives for the key, Ctrl+Up and Alt+Up included; which extended keys
// reach the program is the key poll's own rule, applied above.
//
// How the reader settles a lone ESC: a result of kIncomplete asks it to wait
// a few tens of milliseconds for more bytes and call again; when none have
// come, it calls with `more_may_come` false, and the bytes are taken as they
// stand. The decoder itself never waits.

#include <cstddef>
#include <string>
#include <string_view>

namespace zambrik {

/// The PC keyboard's scan codes of the extended keys the decoder gives (the
/// second byte of an extended key's text).
// Laid out as a table, one group of keys a line.
// clang-format off
enum class ScanCode : unsigned char {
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

/// The text of an extended key: the character 0 and `code`.
std::string ExtendedKeyText(ScanCode code);

struct DecodedKey {
  enum class Status {
    kKey,         // `key` holds the key; `consumed` bytes were used
    kIncomplete,  // the bytes so far may begin a longer sequence: wait for more
    kDropped,     // `consumed` bytes form a sequence with no PC key
  };
  Status status = Status::kIncomplete;
  std::size_t consumed = 0;
  /// Code page 437: one character, or "\0" and the scan code.
  std::string key;
};

/// Decodes the first key of `bytes`. With `more_may_come` false, bytes that
/// only begin a sequence are settled as they stand (a lone ESC is Escape).
/// 'a' -> "a"; DEL -> "\x08"; "ESC [ D" -> "\0\x4B" (Left); 'ä' in UTF-8 ->
/// "\x84"; "ESC a" -> "\0\x1E" (Alt+A); "ESC [ 1 ; 5 A" (Ctrl+Up) -> "\0\x8D";
/// "ESC [ 200 ~" (a paste marker) -> kDropped, 6 bytes.
/// Empty `bytes` give kIncomplete. Otherwise kIncomplete comes only with
/// `more_may_come` true and consumes nothing, and every other result
/// consumes 1 byte at least, never more than `bytes` holds.
DecodedKey DecodeKey(std::string_view bytes, bool more_may_come);

}  // namespace zambrik
