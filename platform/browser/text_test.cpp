#include "platform/browser/text.h"

#include <gtest/gtest.h>

namespace zambrik {
namespace {

TEST(BrowserTextTest, Utf8BecomesCodePage437) {
  const struct {
    std::string utf8;
    std::string cp437;
  } cases[] = {
      {"3+4", "3+4"},
      {"\xC3\xA4 \xC3\x9C", "\x84 \x9A"},  // 'ä', 'Ü'
      {"\xE2\x82\xAC", "?"},               // '€' is not in the code page
      {"\xF0\x9F\x98\x80", "?"},           // nor is an emoji
      {"\xE2\x94\x80", "\xC4"},            // '─'
      {"a\xFF"
       "b",
       "a\xFF"
       "b"},                             // not UTF-8: the byte itself
      {"\xC3", "\xC3"},                  // cut off
      {"\xC0\xAF", "\xC0\xAF"},          // overlong
      {"\xED\xA0\x80", "\xED\xA0\x80"},  // a surrogate
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(Cp437OfUtf8(c.utf8), c.cp437);
  }
}

TEST(BrowserTextTest, SingleCharacterOfAKeyValue) {
  EXPECT_EQ(SingleCharacter("a"), 'a');
  EXPECT_EQ(SingleCharacter("\xC3\xA4"), 0xE4);
  EXPECT_EQ(SingleCharacter("\xF0\x9F\x98\x80"), 0x1F600);
  EXPECT_EQ(SingleCharacter("ab"), -1);
  EXPECT_EQ(SingleCharacter("Enter"), -1);
  EXPECT_EQ(SingleCharacter(""), -1);
  EXPECT_EQ(SingleCharacter("\xC3"), -1);
}

}  // namespace
}  // namespace zambrik
