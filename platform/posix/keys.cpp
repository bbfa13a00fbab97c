#include "platform/posix/keys.h"

#include <algorithm>
#include <optional>

#include "platform/control_codes.h"
#include "platform/utf8.h"

// Glossary of what terminals send for keys (ECMA-48's names; the forms from
// xterm's control sequence list, the Linux console_codes page and the VT220
// manual):
//
//   ESC       0x1B. Alone, the Escape key. Before a key, that key with Alt
//             (xterm's metaSendsEscape, the Linux console, tmux): ESC a.
//   CSI       Control Sequence Introducer, ESC [. A control sequence is CSI,
//             parameter bytes 0x30-0x3F, intermediate bytes 0x20-0x2F and one
//             final byte 0x40-0x7E: ESC [ 1 5 ; 2 ~.
//   SS3       Single Shift 3, ESC O, then a final byte: ESC O P. Cursor keys
//             in application mode, F1-F4, the keypad in application mode.
//             Older xterms put a modifier between: ESC O 5 P.
//   n         The key's number in the VT220 form CSI n ~: 1 Home, 2 Insert,
//             3 Delete, 4 End, 5 PgUp, 6 PgDn, 11-15 F1-F5, 17-21 F6-F10,
//             23 F11, 24 F12, 25-34 F13-F20 (no 16, 22, 27, 30).
//   m         The modifier parameter, 1 + Shift 1 + Alt 2 + Ctrl 4 (+ Meta
//             8): 2 Shift, 3 Alt, 5 Ctrl. Written CSI 1 ; m X after a letter
//             key and CSI n ; m ~ after a numbered one. The PC has no keys
//             for the other sums, so those sequences are dropped.
//   rxvt      Ends CSI n with $ for Shift, ^ for Ctrl, @ for both; CSI a-d
//             are Shift with an arrow, SS3 a-d Ctrl with an arrow; CSI 7 ~
//             and CSI 8 ~ are Home and End.
//   CSI [ X   The Linux console's F1-F5: ESC [ [ A to ESC [ [ E.
//   F13-F20   CSI 25~ 26~ 28~ 29~ 31~ 32~ 33~ 34~. The Linux console and
//             rxvt send them for Shift+F3 to Shift+F10 (their Shift+F1 and
//             Shift+F2 are F11 and F12), and they are taken as those keys.
//   keypad    In application keypad mode SS3 p-y are the digits 0-9, SS3
//             j k l m n o are * + , - . /, SS3 M Enter and SS3 X =. They are
//             the characters, as the PC's keypad gives them.
//
// Shift with a cursor key gives the plain key's code, as on the PC.

namespace zambrik {
namespace {

using Status = DecodedKey::Status;

// What a terminal's Backspace key sends, the PC's Backspace.
constexpr unsigned char kDel = 0x7F;
constexpr char kCsi = '[';  // after ESC
constexpr char kSs3 = 'O';  // after ESC

// The key sequences without their parameters, as written after the ESC: a
// modifier parameter is taken out before the sequence is looked up.
struct Sequence {
  std::string_view after_escape;
  ScanCode code;
};

constexpr Sequence kSequences[] = {
    // Cursor keys: CSI in normal mode, SS3 in application mode.
    {"[A", ScanCode::kUp},
    {"[B", ScanCode::kDown},
    {"[C", ScanCode::kRight},
    {"[D", ScanCode::kLeft},
    {"OA", ScanCode::kUp},
    {"OB", ScanCode::kDown},
    {"OC", ScanCode::kRight},
    {"OD", ScanCode::kLeft},
    // Home and End of xterm and tmux, both modes.
    {"[H", ScanCode::kHome},
    {"[F", ScanCode::kEnd},
    {"OH", ScanCode::kHome},
    {"OF", ScanCode::kEnd},
    // The VT220 editing keys (Linux console, tmux, xterm's VT220 keyboard),
    // and rxvt's Home and End.
    {"[1~", ScanCode::kHome},
    {"[2~", ScanCode::kInsert},
    {"[3~", ScanCode::kDelete},
    {"[4~", ScanCode::kEnd},
    {"[5~", ScanCode::kPgUp},
    {"[6~", ScanCode::kPgDn},
    {"[7~", ScanCode::kHome},
    {"[8~", ScanCode::kEnd},
    // F1-F4: SS3 P-S; the CSI form comes with a modifier, CSI 1 ; 2 P.
    {"OP", ScanCode::kF1},
    {"OQ", ScanCode::kF2},
    {"OR", ScanCode::kF3},
    {"OS", ScanCode::kF4},
    {"[P", ScanCode::kF1},
    {"[Q", ScanCode::kF2},
    {"[R", ScanCode::kF3},
    {"[S", ScanCode::kF4},
    // F1-F5 of the Linux console.
    {"[[A", ScanCode::kF1},
    {"[[B", ScanCode::kF2},
    {"[[C", ScanCode::kF3},
    {"[[D", ScanCode::kF4},
    {"[[E", ScanCode::kF5},
    // F1-F12 by VT220 number; 11-14 are older xterms' and rxvt's F1-F4.
    {"[11~", ScanCode::kF1},
    {"[12~", ScanCode::kF2},
    {"[13~", ScanCode::kF3},
    {"[14~", ScanCode::kF4},
    {"[15~", ScanCode::kF5},
    {"[17~", ScanCode::kF6},
    {"[18~", ScanCode::kF7},
    {"[19~", ScanCode::kF8},
    {"[20~", ScanCode::kF9},
    {"[21~", ScanCode::kF10},
    {"[23~", ScanCode::kF11},
    {"[24~", ScanCode::kF12},
    // VT220 F13-F20: Shift+F3 to Shift+F10 of the Linux console and rxvt.
    {"[25~", ScanCode::kShiftF3},
    {"[26~", ScanCode::kShiftF4},
    {"[28~", ScanCode::kShiftF5},
    {"[29~", ScanCode::kShiftF6},
    {"[31~", ScanCode::kShiftF7},
    {"[32~", ScanCode::kShiftF8},
    {"[33~", ScanCode::kShiftF9},
    {"[34~", ScanCode::kShiftF10},
    // Shift+Tab: back tab.
    {"[Z", ScanCode::kShiftTab},
    // rxvt's Shift and Ctrl with an arrow.
    {"[a", ScanCode::kUp},
    {"[b", ScanCode::kDown},
    {"[c", ScanCode::kRight},
    {"[d", ScanCode::kLeft},
    {"Oa", ScanCode::kCtrlUp},
    {"Ob", ScanCode::kCtrlDown},
    {"Oc", ScanCode::kCtrlRight},
    {"Od", ScanCode::kCtrlLeft},
};

// The keypad in application mode: SS3 and the final byte give a character.
struct KeypadKey {
  char final_byte;
  char character;
};

constexpr KeypadKey kKeypad[] = {
    {'p', '0'}, {'q', '1'}, {'r', '2'}, {'s', '3'}, {'t', '4'},  {'u', '5'},
    {'v', '6'}, {'w', '7'}, {'x', '8'}, {'y', '9'}, {'j', '*'},  {'k', '+'},
    {'l', ','}, {'m', '-'}, {'n', '.'}, {'o', '/'}, {'M', '\r'}, {'X', '='},
};

enum class Modifier { kNone, kShift, kAlt, kCtrl, kOther };

// The modifier parameter m (1 + Shift 1 + Alt 2 + Ctrl 4 + Meta 8).
Modifier ModifierOfParameter(int m) {
  switch (m) {
    case 1:
      return Modifier::kNone;
    case 2:
      return Modifier::kShift;
    case 3:
      return Modifier::kAlt;
    case 5:
      return Modifier::kCtrl;
    default:
      return Modifier::kOther;
  }
}

DecodedKey Key(std::size_t consumed, char character) {
  return DecodedKey{Status::kKey, consumed, CharacterKey(character)};
}

DecodedKey Extended(std::size_t consumed, ScanCode code) {
  return DecodedKey{Status::kKey, consumed, ExtendedKey(code)};
}

DecodedKey Dropped(std::size_t consumed) {
  return DecodedKey{Status::kDropped, consumed, PcKey{}};
}

DecodedKey Incomplete() { return DecodedKey{}; }

// Parameter and intermediate bytes: what stands between CSI and the final.
bool IsInsideSequence(unsigned char byte) {
  return byte >= 0x20 && byte <= 0x3F;
}

bool IsFinal(unsigned char byte) { return byte >= 0x40 && byte <= 0x7E; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The parameters of a key's control sequence: none, "n", or "n;m".
struct Parameters {
  int count = 0;
  int value[2] = {0, 0};
};

// No key number or modifier comes near; larger numbers stop here, so that
// a long run of digits cannot overflow.
constexpr int kLargestNumber = 999;

// Parses the parameter bytes of a key: decimal numbers separated by ';', at
// most two. Anything else is no key's: a private marker (< = > ?), an
// intermediate byte, an empty number, a third number.
std::optional<Parameters> ParseParameters(std::string_view text) {
  Parameters parameters;
  if (text.empty()) return parameters;
  std::size_t i = 0;
  for (;;) {
    if (parameters.count == 2 || i == text.size() || !IsDigit(text[i])) {
      return std::nullopt;
    }
    int number = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
      number = std::min(number * 10 + (text[i] - '0'), kLargestNumber + 1);
    }
    parameters.value[parameters.count++] = number;
    if (i == text.size()) return parameters;
    if (text[i] != ';') return std::nullopt;
    ++i;
  }
}

std::optional<ScanCode> FindSequence(std::string_view after_escape) {
  for (const Sequence& sequence : kSequences) {
    if (sequence.after_escape == after_escape) return sequence.code;
  }
  return std::nullopt;
}

// A modifier turns the key into another PC key; a key missing from
// ModifiedScanCode's table already carries a modifier (Shift+Tab, F13-F20,
// rxvt's Ctrl arrows) and takes no other.
std::optional<ScanCode> WithModifier(ScanCode code, Modifier modifier) {
  switch (modifier) {
    case Modifier::kNone:
      return code;
    case Modifier::kShift:
      return ModifiedScanCode(code, KeyModifier::kShift);
    case Modifier::kCtrl:
      return ModifiedScanCode(code, KeyModifier::kCtrl);
    case Modifier::kAlt:
      return ModifiedScanCode(code, KeyModifier::kAlt);
    case Modifier::kOther:
      break;
  }
  return std::nullopt;
}

// The key of a complete control sequence of `length` bytes: `introducer`
// (CSI or SS3), the bytes between it and `final_byte`.
DecodedKey KeyOfSequence(char introducer, std::string_view between,
                         char final_byte, std::size_t length) {
  // 1. The keypad in application mode gives characters.
  if (introducer == kSs3 && between.empty()) {
    for (const KeypadKey& key : kKeypad) {
      if (key.final_byte == final_byte) return Key(length, key.character);
    }
  }
  const std::optional<Parameters> parameters = ParseParameters(between);
  if (!parameters) return Dropped(length);
  const int count = parameters->count;
  const int first = parameters->value[0];
  const int second = parameters->value[1];

  // 2. rxvt writes the modifier as the final byte of CSI n: CSI n ~ then.
  std::optional<Modifier> final_modifier;
  if (introducer == kCsi) {
    if (final_byte == '$') final_modifier = Modifier::kShift;
    if (final_byte == '^') final_modifier = Modifier::kCtrl;
    if (final_byte == '@') final_modifier = Modifier::kOther;
    if (final_modifier) final_byte = '~';
  }

  // 3. The key's number (CSI n ~ only) and the modifier.
  int number = 0;
  Modifier modifier = Modifier::kNone;
  if (final_byte == '~') {
    if (introducer != kCsi || count == 0) return Dropped(length);
    if (count == 2 && final_modifier) return Dropped(length);
    number = first;
    if (count == 2) modifier = ModifierOfParameter(second);
    if (final_modifier) modifier = *final_modifier;
  } else if (count == 2 && first == 1) {
    modifier = ModifierOfParameter(second);  // CSI 1 ; m A, SS3 1 ; m P
  } else if (count == 1 && introducer == kSs3) {
    modifier = ModifierOfParameter(first);  // SS3 m P, older xterms
  } else if (count != 0) {
    return Dropped(length);
  }
  if (number > kLargestNumber) return Dropped(length);

  // 4. The sequence without its modifier, as the table writes it: at most
  // the introducer, three digits and the final byte.
  char name[5];
  std::size_t size = 0;
  name[size++] = introducer;
  if (number >= 100) name[size++] = static_cast<char>('0' + number / 100);
  if (number >= 10) name[size++] = static_cast<char>('0' + number / 10 % 10);
  if (final_byte == '~') name[size++] = static_cast<char>('0' + number % 10);
  name[size++] = final_byte;
  const std::optional<ScanCode> code =
      FindSequence(std::string_view(name, size));
  if (!code) return Dropped(length);

  // 5. The modifier turns the key into another PC key, or into none.
  const std::optional<ScanCode> modified = WithModifier(*code, modifier);
  if (!modified) return Dropped(length);
  return Extended(length, *modified);
}

// A key that does not begin with ESC.
DecodedKey DecodePlain(std::string_view bytes, bool more_may_come) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  if (lead == kNul) return Extended(1, ScanCode::kCtrl2);  // Ctrl+2
  if (lead == kDel) return Key(1, kBackspace);
  // UTF-8: a whole character is one key; a byte that cannot begin or
  // continue one passes through as itself.
  const Utf8Character character = FirstUtf8Character(bytes, more_may_come);
  if (character.length == 0) return Incomplete();
  return Key(character.length, character.byte);
}

// Whether bytes[at] is rxvt's '$' for Shift, which ends CSI n although ECMA-48
// makes it an intermediate byte: it follows CSI and digits only.
bool IsRxvtShift(std::string_view bytes, std::size_t at) {
  if (bytes[1] != kCsi || bytes[at] != '$' || at == 2) return false;
  const std::string_view number = bytes.substr(2, at - 2);
  return std::all_of(number.begin(), number.end(), IsDigit);
}

// ESC [ or ESC O and what follows.
DecodedKey DecodeControlSequence(std::string_view bytes, bool more_may_come) {
  const char introducer = bytes[1];
  // The Linux console's CSI [ A: one letter after the second '['.
  if (introducer == kCsi && bytes.size() > 2 && bytes[2] == '[') {
    if (bytes.size() == 3) return more_may_come ? Incomplete() : Dropped(3);
    if (!IsFinal(static_cast<unsigned char>(bytes[3]))) return Dropped(3);
    const std::optional<ScanCode> code = FindSequence(bytes.substr(1, 3));
    return code ? Extended(4, *code) : Dropped(4);
  }

  std::size_t end = 2;
  while (end < bytes.size() && !IsRxvtShift(bytes, end) &&
         IsInsideSequence(static_cast<unsigned char>(bytes[end]))) {
    ++end;
  }
  if (end == bytes.size() && more_may_come) return Incomplete();
  if (end < bytes.size() && (IsFinal(static_cast<unsigned char>(bytes[end])) ||
                             IsRxvtShift(bytes, end))) {
    return KeyOfSequence(introducer, bytes.substr(2, end - 2), bytes[end],
                         end + 1);
  }
  // The sequence breaks off: the bytes end, or one comes that cannot go on
  // with it. A bare ESC O is what Alt+Shift+O sends. Anything longer is a
  // sequence cut short (a slow line may split one), which is no key; the
  // ESC is not taken as Escape, which would end the line being typed.
  if (introducer == kSs3 && end == 2) return Extended(2, ScanCode::kAltO);
  return Dropped(end);
}

// ESC and a key: that key with Alt, when the PC has a code for it.
DecodedKey DecodeAlt(std::string_view bytes, bool more_may_come) {
  const DecodedKey inner = DecodePlain(bytes.substr(1), more_may_come);
  if (inner.status == Status::kIncomplete) return inner;
  const std::size_t consumed = 1 + inner.consumed;
  if (inner.key.character != 0) {
    const std::optional<ScanCode> code =
        AltScanCode(static_cast<char>(inner.key.character));
    if (code) return Extended(consumed, *code);
  }
  // Alt with Enter, a punctuation key, a letter beyond ASCII, ... : the PC
  // gives codes that the key poll has no use for.
  return Dropped(consumed);
}

}  // namespace

// 1. No bytes: nothing to decode yet.
// 2. A first byte other than ESC: a character (ASCII, UTF-8) or Ctrl+2.
// 3. ESC alone: Escape once the reader has waited for more; ESC ESC: the
//    first is Escape.
// 4. ESC [ and ESC O: a control sequence, looked up in the table.
// 5. ESC and another key: Alt with that key.
DecodedKey DecodeKey(std::string_view bytes, bool more_may_come) {
  if (bytes.empty()) return Incomplete();
  if (bytes[0] != kEscape) return DecodePlain(bytes, more_may_come);
  if (bytes.size() == 1) {
    return more_may_come ? Incomplete() : Key(1, kEscape);
  }
  if (bytes[1] == kEscape) return Key(1, kEscape);
  if (bytes[1] == kCsi || bytes[1] == kSs3) {
    return DecodeControlSequence(bytes, more_may_come);
  }
  return DecodeAlt(bytes, more_may_come);
}

}  // namespace zambrik
