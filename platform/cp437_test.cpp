#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace zambrik {
namespace {

TEST(Cp437GlyphTest, ControlBytesShowTheirPictures) {
  // The index is the byte itself, so order matters: kLow[3] is the heart.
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
  EXPECT_EQ(Cp437Glyph(0xB0), U'░');
  EXPECT_EQ(Cp437Glyph(0xFF), U'\u00A0');
}

TEST(SameButForCaseTest, OnlyTheLettersAToZFold) {
  struct Case {
    std::string_view a, b;
    bool same;
  };
  const Case kCases[] = {
      {"ZAMBRIK.TXT", "zambrik.txt", true},
      {"First.Last", "fIRST.lAST", true},
      {"", "", true},
      // Code page 437's own capitals are other bytes: 0x8E is not 0x84.
      {"\x8E", "\x84", false},
      {"[x]", "{X}", false},
      {"zambrik", "zambrik.", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.a) + " / " + std::string(c.b));
    EXPECT_EQ(SameButForCase(c.a, c.b), c.same);
  }
}

}  // namespace
}  // namespace zambrik
