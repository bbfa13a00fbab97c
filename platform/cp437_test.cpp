#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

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

TEST(Cp437GlyphTest, ControlBytesShowTheirPictures) {
  const char32_t kLow[32] = {
      U' ', U'☺', U'☻', U'♥', U'♦', U'♣', U'♠', U'•', U'◘', U'○', U'◙',
      U'♂', U'♀', U'♪', U'♫', U'☼', U'►', U'◄', U'↕', U'‼', U'¶', U'§',
      U'▬', U'↨', U'↑', U'↓', U'→', U'←', U'∟', U'↔', U'▲', U'▼',
  };
  for (int value = 0; value < 32; ++value) {
    SCOPED_TRACE(value);
    EXPECT_EQ(Cp437Glyph(static_cast<unsigned char>(value)), kLow[value]);
  }
  EXPECT_EQ(Cp437Glyph(0x7F), U'⌂');
}

TEST(Cp437GlyphTest, OtherBytesShowTheirCharacters) {
  EXPECT_EQ(Cp437Glyph(' '), U' ');
  EXPECT_EQ(Cp437Glyph('A'), U'A');
  EXPECT_EQ(Cp437Glyph('~'), U'~');
  EXPECT_EQ(Cp437Glyph(0x84), U'ä');
  EXPECT_EQ(Cp437Glyph(0xFF), U'\u00A0');
}

}  // namespace
}  // namespace zambrik
