#include "services/text.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace zambrik {
namespace {

constexpr std::size_t kToEnd = std::string_view::npos;

TEST(FindTextTest, PositionsFromOne) {
  const struct {
    std::string_view text;
    std::string_view pattern;
    std::size_t start;
    std::size_t expected;
  } cases[] = {
      {"3+4", "+", 1, 2},
      {"3+4", "3", 1, 1},
      {"3+4", "4", 1, 3},
      {"3+4", "x", 1, 0},
      // The search starts at `start` itself, not after it.
      {"abcabc", "bc", 2, 2},
      {"abcabc", "bc", 3, 5},
      {"abcabc", "bc", 6, 0},
      // A start past the end finds nothing.
      {"abc", "c", 4, 0},
      {"abc", "c", 100, 0},
      // A pattern longer than the rest of the text.
      {"abc", "bcd", 1, 0},
      // No case folding, and bytes from 0x80 are plain bytes.
      {"ABC", "b", 1, 0},
      {"x\x84y", "\x84", 1, 2},
      {"dec2&h 255", "dec2&h", 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.text << "\" \"" << c.pattern
                                    << "\" from " << c.start);
    EXPECT_EQ(FindText(c.text, c.pattern, c.start), c.expected);
  }
}

TEST(MidTextTest, CutAtTheEnd) {
  const struct {
    std::string_view text;
    std::size_t start;
    std::size_t length;
    std::string_view expected;
  } cases[] = {
      {"3+4", 3, kToEnd, "4"},
      {"3+4", 1, kToEnd, "3+4"},
      {"abcdef", 2, 3, "bcd"},
      {"abcdef", 2, 0, ""},
      // A length reaching past the end is cut there.
      {"abc", 2, 10, "bc"},
      // A start just past the end, and further, gives the empty text.
      {"abc", 4, kToEnd, ""},
      {"abc", 9, 1, ""},
      {"", 1, kToEnd, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.text << "\" from " << c.start
                                    << " for " << c.length);
    EXPECT_EQ(MidText(c.text, c.start, c.length), c.expected);
  }
}

TEST(CaseTest, OnlyAsciiLettersChange) {
  // The bytes either side of each letter range, and letters of the upper
  // half that a locale-aware routine would change (0x84 'ä' and 0x8E 'Ä').
  const std::string edges = "@AZ[`az{09 \x84\x8E\x81\x9A\xE1";
  EXPECT_EQ(UpperCase(edges), "@AZ[`AZ{09 \x84\x8E\x81\x9A\xE1");
  EXPECT_EQ(LowerCase(edges), "@az[`az{09 \x84\x8E\x81\x9A\xE1");
  EXPECT_EQ(UpperCase("dec2bin 10"), "DEC2BIN 10");
  EXPECT_EQ(LowerCase("ZAMBRIK.TXT"), "zambrik.txt");
  EXPECT_EQ(UpperCase(""), "");
}

TEST(TrimTest, OnlyBlanksGo) {
  const struct {
    std::string_view text;
    std::string_view leading;
    std::string_view both;
  } cases[] = {
      {"  a b  ", "a b  ", "a b"},
      {" 3 + 4 = 7", "3 + 4 = 7", "3 + 4 = 7"},
      {"abc", "abc", "abc"},
      {"   ", "", ""},
      {"", "", ""},
      // Tabs, NUL and the code page's no-break space (0xFF) are no blanks.
      {"\ta\t", "\ta\t", "\ta\t"},
      {" \t ", "\t ", "\t"},
      {" \xFF"
       "a\xFF ",
       "\xFF"
       "a\xFF ",
       "\xFF"
       "a\xFF"},
      {std::string_view(" \0 ", 3), std::string_view("\0 ", 2),
       std::string_view("\0", 1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
    EXPECT_EQ(TrimLeading(c.text), c.leading);
    EXPECT_EQ(TrimBoth(c.text), c.both);
  }
}

}  // namespace
}  // namespace zambrik
