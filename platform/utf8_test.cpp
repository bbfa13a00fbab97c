#include "platform/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace zambrik {
namespace {

// The upper half of code page 437, sixteen bytes a line from 0x80; the last
// character is the no-break space U+00A0.
constexpr std::string_view kUpperHalfUtf8[8] = {
    "ÇüéâäàåçêëèïîìÄÅ", "ÉæÆôöòûùÿÖÜ¢£¥₧ƒ",      "áíóúñÑªº¿⌐¬½¼¡«»",
    "░▒▓│┤╡╢╖╕╣║╗╝╜╛┐", "└┴┬├─┼╞╟╚╔╩╦╠═╬╧",      "╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀",
    "αßΓπΣσµτΦΘΩδ∞φε∩", "≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0",
};

std::string Byte(int value) { return std::string(1, static_cast<char>(value)); }

TEST(Cp437Test, UpperHalfEncodesAsItsCharacters) {
  for (int line = 0; line < 8; ++line) {
    std::string bytes;
    for (int i = 0; i < 16; ++i) bytes += Byte(0x80 + 16 * line + i);
    SCOPED_TRACE(testing::Message()
                 << "from 0x" << std::hex << 0x80 + 16 * line);
    EXPECT_EQ(EncodeUtf8(bytes), kUpperHalfUtf8[line]);
  }
}

TEST(Cp437Test, EveryUpperByteRoundTrips) {
  for (int value = 0x80; value <= 0xFF; ++value) {
    SCOPED_TRACE(testing::Message() << "byte 0x" << std::hex << value);
    const std::string utf8 = EncodeUtf8(Byte(value));
    EXPECT_GE(utf8.size(), 2u);
    EXPECT_EQ(DecodeUtf8(utf8), Byte(value));
  }
}

TEST(Cp437Test, AsciiPassesBothWays) {
  std::string ascii;
  for (int value = 0; value < 0x80; ++value) ascii += Byte(value);
  EXPECT_EQ(EncodeUtf8(ascii), ascii);
  EXPECT_EQ(DecodeUtf8(ascii), ascii);
  EXPECT_EQ(EncodeUtf8(""), "");
  EXPECT_EQ(DecodeUtf8(""), "");
}

TEST(Cp437Test, CharactersTheCodePageLacksBecomeQuestionMarks) {
  const struct {
    std::string_view utf8;
    std::string_view cp437;
  } cases[] = {
      {"€", "?"},
      {"Ā", "?"},
      // U+0080 is valid UTF-8 but no code page 437 character: the upper
      // half holds letters and lines, not the C1 controls.
      {"\xC2\x80", "?"},
      {"😀", "?"},
      {"a€b", "a?b"},
      {"Grüße",
       "Gr\x81\xE1"
       "e"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(DecodeUtf8(c.utf8), c.cp437);
  }
}

TEST(Cp437Test, InvalidUtf8PassesByteForByte) {
  const std::string_view cases[] = {
      "\x80",  // a lone continuation byte
      "\xBF"
      "A",         // another, before a letter
      "\xC3",      // a sequence cut off by the end
      "\xE2\x82",  // three bytes announced, two given
      "\xE2\x82"
      "A",                 // a letter where a continuation belongs
      "\xC0\xAF",          // the overlong two-byte '/'
      "\xE0\x80\xAF",      // the overlong three-byte '/'
      "\xF0\x80\x80\xAF",  // the overlong four-byte '/'
      "\xED\xA0\x80",      // a surrogate half, U+D800
      "\xF4\x90\x80\x80",  // past U+10FFFF
      "\xF5\x80\x80\x80",  // a lead byte UTF-8 never uses
      "\xFF",
      "a\xFF"
      "b",  // and between letters
  };
  for (const std::string_view bytes : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(bytes)));
    EXPECT_EQ(DecodeUtf8(bytes), bytes);
  }
}

TEST(Cp437Test, ValidCharacterRightAfterABrokenSequence) {
  // The broken lead byte alone passes; the 'ä' behind it is still read as
  // one character, not as two stray bytes.
  EXPECT_EQ(DecodeUtf8("\xE2\xC3\xA4"), "\xE2\x84");
  EXPECT_EQ(DecodeUtf8("\xC3\xC3\xA4"), "\xC3\x84");
}

TEST(Utf8CharacterTest, FirstCharacterAndItsLength) {
  const struct {
    std::string_view bytes;
    bool more_may_come;
    std::size_t length;  // 0: more bytes needed
    char byte;
  } cases[] = {
      {"a", true, 1, 'a'},
      {"ab", false, 1, 'a'},
      {"\xC3\xA4x", true, 2, '\x84'},
      {"\xE2\x82\xAC", false, 3, '?'},  // the euro sign: not in the code page
      {"\xF0\x9F\x98\x80", false, 4, '?'},
      // Cut off by the end: wait for more, or take the lead as it is.
      {"\xC3", true, 0, 0},
      {"\xC3", false, 1, '\xC3'},
      {"\xF0\x9F\x98", true, 0, 0},
      {"\xF0\x9F\x98", false, 1, '\xF0'},
      // Broken off by a byte that cannot continue it: more cannot help.
      {"\xC3"
       "A",
       true, 1, '\xC3'},
      {"\xE2\x82\xC3", true, 1, '\xE2'},
      // Overlong forms, a surrogate, past U+10FFFF, a lone continuation.
      {"\xE0\x80\xAF", true, 1, '\xE0'},
      {"\xED\xA0\x80", true, 1, '\xED'},
      {"\xF4\x90\x80\x80", true, 1, '\xF4'},
      {"\x80", true, 1, '\x80'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)) +
                 (c.more_may_come ? " (more may come)" : ""));
    const Utf8Character character =
        FirstUtf8Character(c.bytes, c.more_may_come);
    EXPECT_EQ(character.length, c.length);
    if (c.length > 0) {
      EXPECT_EQ(character.byte, c.byte);
    }
  }
}

TEST(Utf8CodePointTest, FirstCharacterAsUnicode) {
  const struct {
    std::string_view bytes;
    bool more_may_come;
    std::size_t length;  // 0: more bytes needed
    char32_t character;
  } cases[] = {
      {"a", false, 1, U'a'},
      {std::string_view("\0", 1), false, 1, 0},
      {"\xC3\xA4", false, 2, U'\u00E4'},
      {"\xE2\x82\xAC!", false, 3, U'\u20AC'},  // lacked by the code page
      {"\xF0\x9F\x98\x80", false, 4, U'\U0001F600'},
      {"\xF4\x8F\xBF\xBF", false, 4, U'\U0010FFFF'},
      {"\xC3", true, 0, 0},
      {"\xC3", false, 1, kNotUtf8},
      {"\xC3"
       "A",
       true, 1, kNotUtf8},
      {"\xC1\xBF", false, 1, kNotUtf8},  // the overlong two-byte DEL
      {"\xE0\x9F\xBF", false, 1, kNotUtf8},
      {"\xED\xBF\xBF", false, 1, kNotUtf8},  // a surrogate half, U+DFFF
      {"\xF4\x90\x80\x80", false, 1, kNotUtf8},
      {"\xF8\x88\x80\x80\x80", false, 1, kNotUtf8},
      {"\x80", false, 1, kNotUtf8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)) +
                 (c.more_may_come ? " (more may come)" : ""));
    const Utf8CodePoint decoded = FirstUtf8CodePoint(c.bytes, c.more_may_come);
    EXPECT_EQ(decoded.length, c.length);
    if (c.length > 0) {
      EXPECT_EQ(static_cast<unsigned long>(decoded.character),
                static_cast<unsigned long>(c.character));
    }
  }
}

TEST(PutUtf8Test, EachLengthAndItsBoundaries) {
  using namespace std::string_literals;
  const struct {
    char32_t character;
    std::string utf8;
  } cases[] = {
      {0, "\0"s},
      {U'A', "A"},
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0x2302, "\xE2\x8C\x82"},  // the house glyph of byte 0x7F
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "U+" << std::hex
                                    << static_cast<unsigned long>(c.character));
    char bytes[kLongestUtf8];
    const std::size_t length = PutUtf8(c.character, bytes);
    EXPECT_EQ(std::string(bytes, length), c.utf8);
    std::string appended = "x";
    AppendUtf8(appended, c.character);
    EXPECT_EQ(appended, "x" + c.utf8);
    const Utf8CodePoint decoded = FirstUtf8CodePoint(c.utf8, false);
    EXPECT_EQ(decoded.length, c.utf8.size());
    EXPECT_EQ(static_cast<unsigned long>(decoded.character),
              static_cast<unsigned long>(c.character));
  }
}

// A stream read a byte at a time, as redirected standard input is: one
// character per call, never a byte more than it needs but the one that
// breaks a sequence off, which then begins the next character.
TEST(Utf8StreamTest, OneCharacterPerCallThenTheEnd) {
  using namespace std::string_literals;
  const struct {
    std::string stream;
    std::vector<int> characters;
    std::vector<std::size_t> read_after;  // bytes taken after each call
  } cases[] = {
      {"3+4\r\n", {'3', '+', '4', '\r', '\n'}, {1, 2, 3, 4, 5}},
      {"\0"s, {0}, {1}},
      {"\xC3\xA4", {0x84}, {2}},
      {"a\xE2\x82\xAC"
       "b",
       {'a', '?', 'b'},
       {1, 4, 5}},
      {"\xF0\x9F\x98\x80", {'?'}, {4}},
      // Not UTF-8: byte for byte.
      {"\x80", {0x80}, {1}},
      {"\xC3"
       "A",
       {0xC3, 'A'},
       {2, 2}},
      {"\xE2\x82", {0xE2, 0x82}, {2, 2}},
      {"\xE0\x80\x80", {0xE0, 0x80, 0x80}, {3, 3, 3}},
      // The byte that breaks a sequence off begins the next character.
      {"\xC3\xC3\xA4", {0xC3, 0x84}, {2, 3}},
      {"\xE2\x82\xC3\xA4", {0xE2, 0x82, 0x84}, {3, 3, 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.stream));
    std::size_t position = 0;
    const auto read_byte = [&]() -> int {
      if (position >= c.stream.size()) return -1;
      return static_cast<unsigned char>(c.stream[position++]);
    };
    std::string pending;
    for (std::size_t i = 0; i < c.characters.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(NextUtf8StreamCharacter(pending, read_byte), c.characters[i]);
      EXPECT_EQ(position, c.read_after[i]);
    }
    EXPECT_EQ(NextUtf8StreamCharacter(pending, read_byte), -1);
    EXPECT_EQ(NextUtf8StreamCharacter(pending, read_byte), -1);
  }
}

TEST(Utf8PiecesTest, PiecesAreWholeCharactersInOrder) {
  // 1000 bytes of 'ä' are 2000 bytes of UTF-8: two pieces, the first as
  // full as whole characters allow.
  const std::string cp437 = std::string(1000, '\x84') + "abc";
  std::vector<std::string> pieces;
  EXPECT_TRUE(EncodeUtf8Pieces(cp437, [&](std::string_view piece) {
    pieces.emplace_back(piece);
    return true;
  }));
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_LE(pieces[0].size(), kUtf8PieceSize);
  EXPECT_GT(pieces[0].size(), kUtf8PieceSize - kLongestCp437Utf8);
  EXPECT_EQ(pieces[0].size() % 2, 0u);  // no 'ä' split
  EXPECT_EQ(pieces[0] + pieces[1], EncodeUtf8(cp437));
  // 512 bytes of the code page, whatever they are, go as one piece.
  pieces.clear();
  EncodeUtf8Pieces(std::string(512, '\xDB'), [&](std::string_view piece) {
    pieces.emplace_back(piece);
    return true;
  });
  EXPECT_EQ(pieces.size(), 1u);
  // Nothing: no piece at all.
  EXPECT_TRUE(EncodeUtf8Pieces("", [](std::string_view) { return false; }));
}

TEST(Utf8PiecesTest, StopsAtTheFirstRefusal) {
  int calls = 0;
  EXPECT_FALSE(
      EncodeUtf8Pieces(std::string(2000, '\x84'), [&](std::string_view) {
        ++calls;
        return false;
      }));
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace zambrik
