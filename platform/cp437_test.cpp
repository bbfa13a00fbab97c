#include "platform/cp437.h"

#include <gtest/gtest.h>

namespace zambrik {
namespace {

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
  EXPECT_EQ(Cp437Glyph(0xB0), U'░');
  EXPECT_EQ(Cp437Glyph(0xFF), U'\u00A0');
}

}  // namespace
}  // namespace zambrik
