#include "platform/posix/keys.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace zambrik {
namespace {

using namespace std::string_literals;
using Status = DecodedKey::Status;

constexpr bool kMore = true;      // more bytes may still come
constexpr bool kSettled = false;  // the reader has waited: take what is there

struct Case {
  std::string bytes;
  bool more_may_come;
  Status status;
  std::size_t consumed;
  std::string key;
};

std::string Ext(ScanCode code) { return KeyText(ExtendedKey(code)); }

// The key text of what was decoded: empty when it is no key.
std::string KeyTextOf(const DecodedKey& decoded) {
  return decoded.status == Status::kKey ? KeyText(decoded.key) : std::string();
}

// A case that gives a key, decided whether or not more bytes may come.
Case K(std::string bytes, std::size_t consumed, std::string key) {
  return Case{std::move(bytes), kMore, Status::kKey, consumed, std::move(key)};
}

// A sequence with no PC key, decided whether or not more bytes may come.
Case Drop(std::string bytes, std::size_t consumed) {
  return Case{std::move(bytes), kMore, Status::kDropped, consumed, ""};
}

const char* StatusName(Status status) {
  switch (status) {
    case Status::kKey:
      return "kKey";
    case Status::kIncomplete:
      return "kIncomplete";
    case Status::kDropped:
      return "kDropped";
  }
  return "?";
}

// The bytes written so that a trace shows them: ESC, printable ASCII, and
// the others in hexadecimal.
std::string Readable(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b == 0x1B) {
      out += "ESC ";
    } else if (b > 0x20 && b < 0x7F) {
      out += c;
      out += ' ';
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X ", b);
      out += hex;
    }
  }
  return out;
}

void ExpectCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(Readable(c.bytes) +
                 (c.more_may_come ? "(more may come)" : "(settled)"));
    const DecodedKey got = DecodeKey(c.bytes, c.more_may_come);
    EXPECT_STREQ(StatusName(got.status), StatusName(c.status));
    EXPECT_EQ(got.consumed, c.consumed);
    EXPECT_EQ(Readable(KeyTextOf(got)), Readable(c.key));
    if (c.status != Status::kIncomplete && c.more_may_come) {
      // A result reached with more bytes to come is the settled one too.
      const DecodedKey settled = DecodeKey(c.bytes, kSettled);
      EXPECT_STREQ(StatusName(settled.status), StatusName(got.status));
      EXPECT_EQ(settled.consumed, got.consumed);
      EXPECT_EQ(KeyTextOf(settled), KeyTextOf(got));
    }
  }
}

TEST(PosixKeysTest, PlainKeys) {
  ExpectCases({
      K("a", 1, "a"),
      K("Z", 1, "Z"),
      K("7", 1, "7"),
      K(" ", 1, " "),
      K("\r", 1, "\r"),      // Enter, raw mode: no translation to LF
      K("\n", 1, "\n"),      // Ctrl+J
      K("\t", 1, "\t"),      // Tab
      K("\x01", 1, "\x01"),  // Ctrl+A
      K("\x03", 1, "\x03"),  // Ctrl+C is a key, not a signal
      K("\x1A", 1, "\x1A"),  // Ctrl+Z
      K("\x1C", 1, "\x1C"),  // Ctrl+\ .
      K("\x08", 1, "\x08"),  // Ctrl+H
      // Most terminals send DEL for the Backspace key.
      K("\x7F", 1, "\x08"),
      // Ctrl+2 / Ctrl+Space send NUL; the PC gives it as scan code 3.
      K("\0"s, 1, Ext(ScanCode::kCtrl2)),
      // Only the first key is taken; the rest waits for the next poll.
      K("ab", 1, "a"),
      K("a\x1B[A", 1, "a"),
  });
}

TEST(PosixKeysTest, Utf8) {
  ExpectCases({
      K("\xC3\xA4", 2, "\x84"),      // ä
      K("\xC3\x9C", 2, "\x9A"),      // Ü
      K("\xE2\x96\x91", 3, "\xB0"),  // ░, three bytes
      K("\xC3\xA4x", 2, "\x84"),
      // Characters code page 437 lacks: €, an emoji.
      K("\xE2\x82\xAC", 3, "?"),
      K("\xF0\x9F\x98\x80", 4, "?"),
      // Not UTF-8: the byte itself, and the next one decodes on its own.
      K("\x80", 1, "\x80"),  // a continuation without a lead
      K("\xFF", 1, "\xFF"),
      K("\xC3"
        "A",
        1, "\xC3"),                  // a lead not continued: no wait
      K("\xC0\xAF", 1, "\xC0"),      // overlong '/'
      K("\xE0\x80\xAF", 1, "\xE0"),  // overlong with three bytes
      K("\xED\xA0\x80", 1, "\xED"),  // a surrogate
      // A character cut short waits for its rest, or is settled as bytes.
      {"\xC3", kMore, Status::kIncomplete, 0, ""},
      {"\xE2\x82", kMore, Status::kIncomplete, 0, ""},
      {"\xC3", kSettled, Status::kKey, 1, "\xC3"},
      {"\xE2\x82", kSettled, Status::kKey, 1, "\xE2"},
  });
}

TEST(PosixKeysTest, XtermForms) {
  ExpectCases({
      K("\x1B[A", 3, Ext(ScanCode::kUp)), K("\x1B[B", 3, Ext(ScanCode::kDown)),
      K("\x1B[C", 3, Ext(ScanCode::kRight)),
      K("\x1B[D", 3, Ext(ScanCode::kLeft)),
      // Application cursor mode.
      K("\x1BOA", 3, Ext(ScanCode::kUp)), K("\x1BOB", 3, Ext(ScanCode::kDown)),
      K("\x1BOC", 3, Ext(ScanCode::kRight)),
      K("\x1BOD", 3, Ext(ScanCode::kLeft)),
      K("\x1B[H", 3, Ext(ScanCode::kHome)), K("\x1B[F", 3, Ext(ScanCode::kEnd)),
      K("\x1BOH", 3, Ext(ScanCode::kHome)), K("\x1BOF", 3, Ext(ScanCode::kEnd)),
      K("\x1B[2~", 4, Ext(ScanCode::kInsert)),
      K("\x1B[3~", 4, Ext(ScanCode::kDelete)),
      K("\x1B[5~", 4, Ext(ScanCode::kPgUp)),
      K("\x1B[6~", 4, Ext(ScanCode::kPgDn)), K("\x1BOP", 3, Ext(ScanCode::kF1)),
      K("\x1BOQ", 3, Ext(ScanCode::kF2)), K("\x1BOR", 3, Ext(ScanCode::kF3)),
      K("\x1BOS", 3, Ext(ScanCode::kF4)), K("\x1B[15~", 5, Ext(ScanCode::kF5)),
      K("\x1B[17~", 5, Ext(ScanCode::kF6)),  // 16 is skipped
      K("\x1B[18~", 5, Ext(ScanCode::kF7)),
      K("\x1B[19~", 5, Ext(ScanCode::kF8)),
      K("\x1B[20~", 5, Ext(ScanCode::kF9)),
      K("\x1B[21~", 5, Ext(ScanCode::kF10)),
      K("\x1B[23~", 5, Ext(ScanCode::kF11)),  // 22 is skipped
      K("\x1B[24~", 5, Ext(ScanCode::kF12)),
      K("\x1B[Z", 3, Ext(ScanCode::kShiftTab)),
      // Keypad in application mode: the characters.
      K("\x1BOp", 3, "0"), K("\x1BOy", 3, "9"), K("\x1BOk", 3, "+"),
      K("\x1BOm", 3, "-"), K("\x1BOj", 3, "*"), K("\x1BOo", 3, "/"),
      K("\x1BOn", 3, "."), K("\x1BOM", 3, "\r"),
      K("\x1B[A\x1B[B", 3, Ext(ScanCode::kUp)),  // two keys at once
  });
}

TEST(PosixKeysTest, Vt220AndLinuxConsoleForms) {
  ExpectCases({
      K("\x1B[1~", 4, Ext(ScanCode::kHome)),
      K("\x1B[4~", 4, Ext(ScanCode::kEnd)),
      K("\x1B[11~", 5, Ext(ScanCode::kF1)),
      K("\x1B[12~", 5, Ext(ScanCode::kF2)),
      K("\x1B[13~", 5, Ext(ScanCode::kF3)),
      K("\x1B[14~", 5, Ext(ScanCode::kF4)),
      // The Linux console's F1-F5: a second '[' then a letter.
      K("\x1B[[A", 4, Ext(ScanCode::kF1)),
      K("\x1B[[B", 4, Ext(ScanCode::kF2)),
      K("\x1B[[C", 4, Ext(ScanCode::kF3)),
      K("\x1B[[D", 4, Ext(ScanCode::kF4)),
      K("\x1B[[E", 4, Ext(ScanCode::kF5)),
      // VT220 F13-F20 are Shift+F3 to Shift+F10 there (their Shift+F1 and
      // Shift+F2 send F11 and F12, which cannot be told apart).
      K("\x1B[25~", 5, Ext(ScanCode::kShiftF3)),
      K("\x1B[26~", 5, Ext(ScanCode::kShiftF4)),
      K("\x1B[28~", 5, Ext(ScanCode::kShiftF5)),  // 27 is skipped
      K("\x1B[29~", 5, Ext(ScanCode::kShiftF6)),
      K("\x1B[31~", 5, Ext(ScanCode::kShiftF7)),  // 30 is skipped
      K("\x1B[32~", 5, Ext(ScanCode::kShiftF8)),
      K("\x1B[33~", 5, Ext(ScanCode::kShiftF9)),
      K("\x1B[34~", 5, Ext(ScanCode::kShiftF10)),
      // A letter the console does not send after CSI [.
      Drop("\x1B[[Z", 4),
  });
}

TEST(PosixKeysTest, TmuxForms) {
  // tmux sends the VT220 editing keys and, with xterm-keys, xterm's
  // modifier forms.
  ExpectCases({
      K("\x1B[1~", 4, Ext(ScanCode::kHome)),
      K("\x1B[4~", 4, Ext(ScanCode::kEnd)),
      K("\x1BOA", 3, Ext(ScanCode::kUp)),
      K("\x1B[1;5D", 6, Ext(ScanCode::kCtrlLeft)),
      K("\x1B[1;5C", 6, Ext(ScanCode::kCtrlRight)),
      K("\x1B[5;5~", 6, Ext(ScanCode::kCtrlPgUp)),
  });
}

TEST(PosixKeysTest, RxvtForms) {
  ExpectCases({
      K("\x1B[7~", 4, Ext(ScanCode::kHome)),
      K("\x1B[8~", 4, Ext(ScanCode::kEnd)),
      K("\x1B[7^", 4, Ext(ScanCode::kCtrlHome)),  // ^ marks Ctrl
      K("\x1B[8^", 4, Ext(ScanCode::kCtrlEnd)),
      K("\x1B[6^", 4, Ext(ScanCode::kCtrlPgDn)),
      K("\x1B[11^", 5, Ext(ScanCode::kCtrlF1)),
      // $ marks Shift; ECMA-48 would have it an intermediate byte and wait.
      K("\x1B[7$", 4, Ext(ScanCode::kHome)),
      K("\x1B[3$", 4, Ext(ScanCode::kDelete)),
      K("\x1B[a", 3, Ext(ScanCode::kUp)),  // Shift+Up
      K("\x1BOd", 3, Ext(ScanCode::kCtrlLeft)),
      K("\x1BOc", 3, Ext(ScanCode::kCtrlRight)),
      K("\x1BOa", 3, Ext(ScanCode::kCtrlUp)), Drop("\x1B[7@", 4),  // Ctrl+Shift
      Drop("\x1B[7;5^", 6),  // a modifier twice
  });
}

TEST(PosixKeysTest, Modifiers) {
  ExpectCases({
      // Shift with a cursor key gives the plain key, as on the PC.
      K("\x1B[1;2A", 6, Ext(ScanCode::kUp)),
      K("\x1B[1;5A", 6, Ext(ScanCode::kCtrlUp)),  // reported; polls drop it
      K("\x1B[1;5B", 6, Ext(ScanCode::kCtrlDown)),
      K("\x1B[1;3A", 6, Ext(ScanCode::kAltUp)),
      K("\x1B[1;5D", 6, Ext(ScanCode::kCtrlLeft)),
      K("\x1B[1;5C", 6, Ext(ScanCode::kCtrlRight)),
      K("\x1B[1;5H", 6, Ext(ScanCode::kCtrlHome)),
      K("\x1B[1;5F", 6, Ext(ScanCode::kCtrlEnd)),
      K("\x1B[5;5~", 6, Ext(ScanCode::kCtrlPgUp)),
      K("\x1B[6;5~", 6, Ext(ScanCode::kCtrlPgDn)),
      K("\x1B[1;5~", 6, Ext(ScanCode::kCtrlHome)),
      K("\x1B[3;5~", 6, Ext(ScanCode::kCtrlDelete)),
      K("\x1B[2;3~", 6, Ext(ScanCode::kAltInsert)),
      // m = 1 names no modifier.
      K("\x1B[1;1A", 6, Ext(ScanCode::kUp)),
      // F1-F4 move from SS3 to CSI 1 ; m.
      K("\x1B[1;2P", 6, Ext(ScanCode::kShiftF1)),
      K("\x1B[1;2Q", 6, Ext(ScanCode::kShiftF2)),
      // Also a cursor position report for row 1, column 2; a late report
      // cannot be told from Shift+F3 by its bytes.
      K("\x1B[1;2R", 6, Ext(ScanCode::kShiftF3)),
      K("\x1B[1;2S", 6, Ext(ScanCode::kShiftF4)),
      K("\x1B[1;5P", 6, Ext(ScanCode::kCtrlF1)),
      K("\x1B[1;3S", 6, Ext(ScanCode::kAltF4)),
      K("\x1BO5P", 4, Ext(ScanCode::kCtrlF1)),  // older xterms' SS3 m P
      K("\x1BO1;2Q", 6, Ext(ScanCode::kShiftF2)),
      K("\x1B[15;2~", 7, Ext(ScanCode::kShiftF5)),
      K("\x1B[21;2~", 7, Ext(ScanCode::kShiftF10)),
      K("\x1B[17;5~", 7, Ext(ScanCode::kCtrlF6)),
      K("\x1B[21;5~", 7, Ext(ScanCode::kCtrlF10)),
      K("\x1B[15;3~", 7, Ext(ScanCode::kAltF5)),
      K("\x1B[21;3~", 7, Ext(ScanCode::kAltF10)),
      K("\x1B[23;2~", 7, Ext(ScanCode::kShiftF11)),
      K("\x1B[24;2~", 7, Ext(ScanCode::kShiftF12)),
      K("\x1B[23;5~", 7, Ext(ScanCode::kCtrlF11)),
      K("\x1B[24;5~", 7, Ext(ScanCode::kCtrlF12)),
      K("\x1B[23;3~", 7, Ext(ScanCode::kAltF11)),
      K("\x1B[24;3~", 7, Ext(ScanCode::kAltF12)),
      // Sums the PC has no key for: Shift+Alt, Ctrl+Shift, Ctrl+Alt,
      // Ctrl+Alt+Shift, Meta.
      Drop("\x1B[1;4A", 6),
      Drop("\x1B[1;6A", 6),
      Drop("\x1B[1;7P", 6),
      Drop("\x1B[15;8~", 7),
      Drop("\x1B[1;9A", 6),
      Drop("\x1B[1;0A", 6),
      // A key that already carries a modifier takes no other.
      Drop("\x1B[1;5Z", 6),
      Drop("\x1B[25;5~", 7),
      // A letter key's first parameter is always 1.
      Drop("\x1B[2;5A", 6),
      Drop("\x1B[5A", 4),
  });
}

TEST(PosixKeysTest, AltWithALetterOrDigit) {
  ExpectCases({
      K("\x1Bq", 2, Ext(ScanCode::kAltQ)),
      K("\x1Bp", 2, Ext(ScanCode::kAltP)),
      K("\x1B"
        "a",
        2, Ext(ScanCode::kAltA)),
      K("\x1BL", 2, Ext(ScanCode::kAltL)),  // either case
      K("\x1Bz", 2, Ext(ScanCode::kAltZ)),
      K("\x1Bm", 2, Ext(ScanCode::kAltM)),
      K("\x1B"
        "1",
        2, Ext(ScanCode::kAlt1)),
      K("\x1B"
        "9",
        2, Ext(ScanCode::kAlt9)),
      K("\x1B"
        "0",
        2, Ext(ScanCode::kAlt0)),
      K("\x1B-", 2, Ext(ScanCode::kAltMinus)),
      K("\x1B=", 2, Ext(ScanCode::kAltEquals)),
      // ESC O is also SS3: alone it is Alt+Shift+O, and so when the byte
      // after it cannot go on with a sequence.
      {"\x1BO", kSettled, Status::kKey, 2, Ext(ScanCode::kAltO)},
      K("\x1BO\r", 2, Ext(ScanCode::kAltO)),
      // Alt with keys the PC gives no usable code for.
      Drop("\x1B,", 2),
      Drop("\x1B\r", 2),        // Alt+Enter
      Drop("\x1B\x7F", 2),      // Alt+Backspace
      Drop("\x1B\0"s, 2),       // Alt+Ctrl+2
      Drop("\x1B\xC3\xA4", 3),  // Alt+ä: the whole character
      {"\x1B\xC3", kMore, Status::kIncomplete, 0, ""},
      {"\x1B\xC3", kSettled, Status::kDropped, 2, ""},
  });
}

TEST(PosixKeysTest, SequencesWithoutAKeyAreDroppedWhole) {
  ExpectCases({
      Drop("\x1B[200~", 6),       // bracketed paste begins
      Drop("\x1B[201~", 6),       // and ends
      Drop("\x1B[<0;12;5M", 10),  // SGR mouse report
      Drop("\x1B[12;40R", 8),     // cursor position report
      Drop("\x1B[?1;2c", 7),      // device attributes
      // A mode report: here $ is the intermediate byte, not rxvt's Shift.
      Drop("\x1B[?1;2$y", 8),
      Drop("\x1B[I", 3),  // focus in
      Drop("\x1B[O", 3),  // focus out: O here is a final byte
      Drop("\x1B[E", 3),  // keypad 5 of xterm
      Drop("\x1B[G", 3),  // keypad 5 of the Linux console
      Drop("\x1BOE", 3),
      Drop("\x1B[16~", 5),
      Drop("\x1B[99~", 5),
      Drop("\x1B[0~", 4),
      Drop("\x1B[~", 3),
      Drop("\x1B[27;5;9~", 9),  // xterm's modifyOtherKeys: three numbers
      Drop("\x1B[;5A", 5),      // an empty number
      Drop("\x1B[1 A", 5),      // an intermediate byte
      Drop("\x1BO~", 3),        // ~ only after CSI
      // Digits past any int: capped, not overflowed.
      Drop("\x1B[99999999999999999999~", 23),
      Drop("\x1B[1;99999999999999999999A", 25),
      // What follows the sequence is the next key's.
      Drop("\x1B[200~3+4", 6),
  });
}

TEST(PosixKeysTest, IncompleteAndSettling) {
  ExpectCases({
      // A lone ESC may begin a sequence: the reader waits, then settles it.
      {"\x1B", kMore, Status::kIncomplete, 0, ""},
      {"\x1B", kSettled, Status::kKey, 1, "\x1B"},
      // ESC ESC: the first is Escape, at once.
      K("\x1B\x1B", 1, "\x1B"),
      K("\x1B\x1B[A", 1, "\x1B"),
      {"\x1B[", kMore, Status::kIncomplete, 0, ""},
      {"\x1B[1;5", kMore, Status::kIncomplete, 0, ""},
      {"\x1B[[", kMore, Status::kIncomplete, 0, ""},
      {"\x1BO", kMore, Status::kIncomplete, 0, ""},
      {"\x1BO5", kMore, Status::kIncomplete, 0, ""},
      // Settled, a sequence cut short is no key, and not Escape either, so a
      // line being typed is not thrown away. ESC [ alone is Alt+[, which the
      // PC gives no usable code for.
      {"\x1B[", kSettled, Status::kDropped, 2, ""},
      {"\x1B[1;5", kSettled, Status::kDropped, 5, ""},
      {"\x1B[[", kSettled, Status::kDropped, 3, ""},
      {"\x1BO5", kSettled, Status::kDropped, 3, ""},
      // A byte that cannot go on with a sequence breaks it off; that byte
      // is the next key.
      Drop("\x1B[1\x1B[A", 3),
      Drop("\x1B[1\r", 3),
      Drop("\x1B[\x7F", 2),
      Drop("\x1B[[1", 3),
      // Nothing yet.
      {"", kMore, Status::kIncomplete, 0, ""},
      {"", kSettled, Status::kIncomplete, 0, ""},
  });
}

TEST(PosixKeysTest, AStreamDecodesKeyByKey) {
  const std::string stream =
      "3\x1B[D\xC3\xA4\x1B[200~\x1B[1;5C\x1BOP\x7F\x1B"
      "a\r";
  const std::vector<std::string> expected = {
      "3",
      Ext(ScanCode::kLeft),
      "\x84",
      Ext(ScanCode::kCtrlRight),
      Ext(ScanCode::kF1),
      "\x08",
      Ext(ScanCode::kAltA),
      "\r",
  };
  std::vector<std::string> keys;
  std::string_view rest = stream;
  while (!rest.empty()) {
    const DecodedKey decoded = DecodeKey(rest, kMore);
    ASSERT_NE(decoded.status, Status::kIncomplete) << Readable(rest);
    if (decoded.status == Status::kKey) keys.push_back(KeyText(decoded.key));
    rest.remove_prefix(decoded.consumed);
  }
  EXPECT_EQ(keys, expected);
}

// Random byte strings, most of them made of the bytes that matter to
// sequences, so that every branch is reached often.
TEST(PosixKeysTest, FuzzedBytesKeepTheContract) {
  const std::string alphabet =
      "\x1B\x1B\x1B[[[OOO;;;0123456789~~$^@ABCDHFPQRSZapxM<?! \r\x7F\0"s
      "\x80\xA4\xC3\xE2\xF0\xFF\xED\xC0"s;
  std::mt19937 random(20240229);  // fixed: the same strings every run
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::uniform_int_distribution<int> any_byte(0, 255);
  std::uniform_int_distribution<int> length(1, 12);
  for (int round = 0; round < 20000; ++round) {
    std::string bytes;
    const int size = length(random);
    for (int i = 0; i < size; ++i) {
      bytes += round % 4 == 0 ? static_cast<char>(any_byte(random))
                              : alphabet[pick(random)];
    }
    for (const bool more : {kMore, kSettled}) {
      SCOPED_TRACE(Readable(bytes) + (more ? "(more)" : "(settled)"));
      const DecodedKey got = DecodeKey(bytes, more);
      EXPECT_LE(got.consumed, bytes.size());
      if (got.status == Status::kIncomplete) {
        EXPECT_TRUE(more);
        EXPECT_EQ(got.consumed, 0u);
        EXPECT_EQ(got.key, PcKey{});
        continue;
      }
      EXPECT_GE(got.consumed, 1u);
      if (got.status == Status::kDropped) {
        EXPECT_EQ(got.key, PcKey{});
      } else if (got.key.character != 0) {
        EXPECT_EQ(got.key.scan, 0);  // a character: no scan code known
      } else {
        EXPECT_NE(got.key.scan, 0);  // an extended key: its scan code
      }
      // The decision rests on the bytes looked at: while more may come,
      // neither settling nor bytes added behind change it.
      if (more) {
        for (const DecodedKey& other :
             {DecodeKey(bytes, kSettled), DecodeKey(bytes + "x\x1B", kMore)}) {
          EXPECT_STREQ(StatusName(other.status), StatusName(got.status));
          EXPECT_EQ(other.consumed, got.consumed);
          EXPECT_EQ(KeyTextOf(other), KeyTextOf(got));
        }
      }
    }
  }
}

}  // namespace
}  // namespace zambrik
