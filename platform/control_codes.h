#pragma once

// The PC's control codes: the code page 437 bytes that the console acts on
// when it prints them, and the keys that type them. The texts of a run, its
// screen, its log file and its keys all use these same bytes, so every
// layer takes them from here, host and line editor alike.

#include <string_view>

namespace zambrik {

/// NUL: the first character of an extended key's text; printed, an empty
/// cell.
inline constexpr char kNul = 0x00;
/// BEL: Ctrl+G; printed, the bell.
inline constexpr char kBell = 0x07;
/// BS: the Backspace key; printed, its glyph (the cursor does not go back).
inline constexpr char kBackspace = 0x08;
/// HT: the Tab key; printed, blanks to the next tab stop.
inline constexpr char kTab = 0x09;
/// LF: Ctrl+J; printed, the next row in the same column.
inline constexpr char kLineFeed = 0x0A;
/// VT: printed, the cursor to the window's top left. Not the Home key,
/// which is an extended key (ScanCode::kHome).
inline constexpr char kCursorHome = 0x0B;
/// FF: Ctrl+L; printed, the window cleared and the cursor home.
inline constexpr char kFormFeed = 0x0C;
/// CR: the Enter key; printed, column 1.
inline constexpr char kCarriageReturn = 0x0D;
/// ESC: the Escape key; printed, its glyph.
inline constexpr char kEscape = 0x1B;
/// FS, GS, RS, US: printed, the cursor one cell right, left, up, down.
inline constexpr char kCursorRight = 0x1C;
inline constexpr char kCursorLeft = 0x1D;
inline constexpr char kCursorUp = 0x1E;
inline constexpr char kCursorDown = 0x1F;

/// The end of every line the program writes, to the screen, to redirected
/// output and to files: CR LF.
inline constexpr std::string_view kLineEnd = "\r\n";

}  // namespace zambrik
