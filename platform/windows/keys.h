#pragma once

// The keys of the Windows console turned into the keys of a PC keyboard. A
// key record of ReadConsoleInputW carries the key's virtual-key code, its
// scan code, the character it types and the state of Shift, Ctrl and Alt;
// the PC gives one character, or the character 0 and a scan code for an
// extended key (PcKey, platform/pc_key.h).
//
// Pure: the Win32 values this needs are written out below, and the Windows
// console checks them against <windows.h>.
//
// Which modifier counts is decided as the PC's keyboard handler decides it:
// Alt before Ctrl, Ctrl before Shift, so Ctrl+Shift+F1 is Ctrl+F1 and
// Ctrl+Alt+F1 is Alt+F1. Alt with a key of the numeric keypad types a
// character by its number, as on the PC; Windows gives that character when
// Alt is let go. ENHANCED_KEY tells the separate cursor keys from the
// keypad's. Right Alt with Ctrl is AltGr, which types the characters of many
// layouts ('@', '\' and '{' on a German keyboard).
//
//   'a'                          -> 'a', scan 0x1E
//   Ctrl+C                       -> 3 (an ordinary key, nothing stops)
//   Left, cursor key or keypad   -> 0, 0x4B
//   Alt+Left, the cursor key     -> 0, 0x9B
//   Alt+Left, the keypad's       -> no key (Alt and a number)
//   Shift+F1                     -> 0, 0x54
//   Ctrl+Shift+F1                -> 0, 0x5E
//   Alt+A                        -> 0, 0x1E
//   AltGr+Q (German '@')         -> '@'
//   Ctrl+2                       -> 0, 0x03
//   Shift+Tab                    -> 0, 0x0F
//   Ctrl+Break, Shift alone      -> no key
//   'ä'                          -> 0x84; '€' -> '?'

#include <cstdint>
#include <optional>

#include "platform/pc_key.h"

namespace zambrik {

/// The virtual-key codes the translation names (winuser.h's VK_ values).
// clang-format off
enum class VirtualKey : std::uint16_t {
  kCancel = 0x03,  // Ctrl+Break
  kBack = 0x08, kTab = 0x09, kClear = 0x0C, kReturn = 0x0D,
  kShift = 0x10, kControl = 0x11, kMenu = 0x12,  // Menu: Alt
  kPause = 0x13, kCapital = 0x14, kEscape = 0x1B, kSpace = 0x20,
  kPrior = 0x21, kNext = 0x22, kEnd = 0x23, kHome = 0x24,
  kLeft = 0x25, kUp = 0x26, kRight = 0x27, kDown = 0x28,
  kInsert = 0x2D, kDelete = 0x2E,
  k0 = 0x30, k2 = 0x32, k9 = 0x39, kA = 0x41, kZ = 0x5A,
  kNumpad0 = 0x60, kNumpad9 = 0x69,
  kF1 = 0x70, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12,
  kNumLock = 0x90, kScroll = 0x91,
  kOemPlus = 0xBB, kOemMinus = 0xBD,
};
// clang-format on

/// The bits of a key record's control-key state (wincon.h's names).
constexpr std::uint32_t kRightAltPressed = 0x0001;
constexpr std::uint32_t kLeftAltPressed = 0x0002;
constexpr std::uint32_t kRightCtrlPressed = 0x0004;
constexpr std::uint32_t kLeftCtrlPressed = 0x0008;
constexpr std::uint32_t kShiftPressed = 0x0010;
constexpr std::uint32_t kNumLockOn = 0x0020;
constexpr std::uint32_t kScrollLockOn = 0x0040;
constexpr std::uint32_t kCapsLockOn = 0x0080;
constexpr std::uint32_t kEnhancedKey = 0x0100;

/// What a key record of the console says (KEY_EVENT_RECORD without its
/// repeat count, which the console's reader applies).
struct ConsoleKeyRecord {
  bool key_down = true;
  std::uint16_t virtual_key = 0;
  std::uint16_t scan_code = 0;
  char16_t character = 0;  // one UTF-16 unit
  std::uint32_t control_state = 0;
};

/// The PC key of a console key record, or none: for a key that types
/// nothing (Shift, Ctrl or Alt alone, Ctrl+1), for one whose PC code the
/// decoder does not give (Alt+Enter, Ctrl+Tab), for Ctrl+Break, and for key
/// releases, except the release of Alt that ends a character typed by its
/// number. A character outside code page 437 is '?', one for each character
/// even when UTF-16 takes two units for it.
std::optional<PcKey> PcKeyOfRecord(const ConsoleKeyRecord& record);

}  // namespace zambrik
