/*
 * Turns a plain key and a modifier into the PC's scan code by fixed tables. Cursor and function
 * keys are found by a search through the rows of kModified, letters and digits by a direct index
 * into their own tables. The two lookups are independent and keep no state. Both give nullopt for
 * a key they do not cover, so a caller must test the result before using it.
 */
#include "platform/pc_key.h"

namespace zambrik {
namespace {

// The cursor and function keys with the PC's codes for them with Shift,
// Ctrl and Alt.
struct Modified {
  // The search key: rows are matched on this code alone, so an already modified code such as
  // kShiftF1 finds none.
  ScanCode plain;
  ScanCode shift;
  ScanCode ctrl;
  ScanCode alt;
};

// Values fill the fields by position, and all four share one type, so two codes swapped within a
// row would still compile.
constexpr Modified kModified[] = {
    {ScanCode::kUp, ScanCode::kUp, ScanCode::kCtrlUp, ScanCode::kAltUp},
    {ScanCode::kDown, ScanCode::kDown, ScanCode::kCtrlDown, ScanCode::kAltDown},
    {ScanCode::kLeft, ScanCode::kLeft, ScanCode::kCtrlLeft, ScanCode::kAltLeft},
    {ScanCode::kRight, ScanCode::kRight, ScanCode::kCtrlRight,
     ScanCode::kAltRight},
    {ScanCode::kHome, ScanCode::kHome, ScanCode::kCtrlHome, ScanCode::kAltHome},
    {ScanCode::kEnd, ScanCode::kEnd, ScanCode::kCtrlEnd, ScanCode::kAltEnd},
    {ScanCode::kPgUp, ScanCode::kPgUp, ScanCode::kCtrlPgUp, ScanCode::kAltPgUp},
    {ScanCode::kPgDn, ScanCode::kPgDn, ScanCode::kCtrlPgDn, ScanCode::kAltPgDn},
    {ScanCode::kInsert, ScanCode::kInsert, ScanCode::kCtrlInsert,
     ScanCode::kAltInsert},
    {ScanCode::kDelete, ScanCode::kDelete, ScanCode::kCtrlDelete,
     ScanCode::kAltDelete},
    {ScanCode::kF1, ScanCode::kShiftF1, ScanCode::kCtrlF1, ScanCode::kAltF1},
    {ScanCode::kF2, ScanCode::kShiftF2, ScanCode::kCtrlF2, ScanCode::kAltF2},
    {ScanCode::kF3, ScanCode::kShiftF3, ScanCode::kCtrlF3, ScanCode::kAltF3},
    {ScanCode::kF4, ScanCode::kShiftF4, ScanCode::kCtrlF4, ScanCode::kAltF4},
    {ScanCode::kF5, ScanCode::kShiftF5, ScanCode::kCtrlF5, ScanCode::kAltF5},
    {ScanCode::kF6, ScanCode::kShiftF6, ScanCode::kCtrlF6, ScanCode::kAltF6},
    {ScanCode::kF7, ScanCode::kShiftF7, ScanCode::kCtrlF7, ScanCode::kAltF7},
    {ScanCode::kF8, ScanCode::kShiftF8, ScanCode::kCtrlF8, ScanCode::kAltF8},
    {ScanCode::kF9, ScanCode::kShiftF9, ScanCode::kCtrlF9, ScanCode::kAltF9},
    {ScanCode::kF10, ScanCode::kShiftF10, ScanCode::kCtrlF10,
     ScanCode::kAltF10},
    {ScanCode::kF11, ScanCode::kShiftF11, ScanCode::kCtrlF11,
     ScanCode::kAltF11},
    {ScanCode::kF12, ScanCode::kShiftF12, ScanCode::kCtrlF12,
     ScanCode::kAltF12},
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

// Alt with a digit, 0 to 9.
constexpr ScanCode kAltDigits[10] = {
    ScanCode::kAlt0, ScanCode::kAlt1, ScanCode::kAlt2, ScanCode::kAlt3,
    ScanCode::kAlt4, ScanCode::kAlt5, ScanCode::kAlt6, ScanCode::kAlt7,
    ScanCode::kAlt8, ScanCode::kAlt9,
};

}  // namespace

std::optional<ScanCode> ModifiedScanCode(ScanCode plain, KeyModifier modifier) {
  for (const Modified& row : kModified) {
    if (row.plain != plain) continue;
    // Left with Ctrl stops at the third row and gives kCtrlLeft, 0x73.
    switch (modifier) {
      case KeyModifier::kShift:
        return row.shift;
      case KeyModifier::kCtrl:
        return row.ctrl;
      case KeyModifier::kAlt:
        return row.alt;
    }
  }
  return std::nullopt;
}

std::optional<ScanCode> AltScanCode(char c) {
  // The table is needed because scan codes follow the keyboard's rows, not the alphabet: 'b' has
  // index 1 and gives kAltB, 0x30, where kAltA plus 1 would be kAltS.
  if (c >= 'a' && c <= 'z') return kAltLetters[c - 'a'];
  if (c >= 'A' && c <= 'Z') return kAltLetters[c - 'A'];
  // Index 0 holds kAlt0, although its code, 0x81, comes after that of kAlt9, 0x80.
  if (c >= '0' && c <= '9') return kAltDigits[c - '0'];
  if (c == '-') return ScanCode::kAltMinus;
  if (c == '=') return ScanCode::kAltEquals;
  return std::nullopt;
}

}  // namespace zambrik
