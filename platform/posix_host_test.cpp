#include "platform/posix_host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zambrik {
namespace {

TEST(CommandTailOfArgumentsTest, JoinedByBlanksAndDecoded) {
  const struct {
    std::vector<std::string> arguments;
    std::string tail;
  } cases[] = {
      {{"3+4"}, "3+4"},
      {{"   3+4"}, "   3+4"},
      // Arguments are joined by single blanks, empty ones too.
      {{"sqr", "16"}, "sqr 16"},
      {{"", "3+4"}, " 3+4"},
      {{"3+4", ""}, "3+4 "},
      {{"a", "", "b"}, "a  b"},
      {{}, ""},
      {{""}, ""},
      // CR and NUL are the program's to cut at, not the host's.
      {{"3+4\r5"}, "3+4\r5"},
      // UTF-8 is decoded to code page 437; a character the code page lacks
      // is "?"; a byte that is not UTF-8 passes as itself.
      {{"ä"}, "\x84"},
      {{"Äbc"},
       "\x8E"
       "bc"},
      {{"ß", "€"}, "\xE1 ?"},
      {{"\xFF"}, "\xFF"},
      // A blank ends a sequence cut off at an argument's end.
      {{"\xC3", "\xA4"}, "\xC3 \xA4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    std::vector<const char*> pointers;
    for (const std::string& argument : c.arguments) {
      pointers.push_back(argument.c_str());
    }
    EXPECT_EQ(CommandTailOfArguments(pointers.size(), pointers.data()), c.tail);
  }
}

}  // namespace
}  // namespace zambrik
