#include "platform/windows/text.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/utf8.h"

namespace zambrik {
namespace {

// UTF-16 as UTF-8, for readable failure messages.
std::string Readable(std::u16string_view text) {
  std::string out;
  for (const char16_t c : text) AppendUtf8(out, c);
  return out;
}

TEST(WindowsText, Cp437FromUtf16) {
  struct Case {
    std::u16string text;
    std::string cp437;
  };
  const Case cases[] = {
      {u"3+4", "3+4"},
      {u"", ""},
      {u"Grüße",
       "Gr\x81\xE1"
       "e"},
      {u"\u00A0\u25A0", "\xFF\xFE"},  // the last two bytes of the code page
      {u"\t\r\x1B", "\t\r\x1B"},      // control characters stay
      {u"€5", "?5"},
      // The screen pictures of the low bytes are not characters of the code
      // page: a smiley typed is a character it lacks.
      {u"\u263A", "?"},
      // One character beyond the first 65536 is one '?', a lone half too.
      {u"a\U0001F600b", "a?b"},
      {u"a\xD83D", "a?"},
      {u"\xDE00z", "?z"},
      {u"\xD83D\xD83D\xDE00", "??"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Readable(c.text));
    EXPECT_EQ(Cp437FromUtf16(c.text), c.cp437);
  }
}

TEST(WindowsText, EveryByteRoundTripsThroughUtf16) {
  std::string all;
  for (int byte = 1; byte <= 0xFF; ++byte) all += static_cast<char>(byte);
  EXPECT_EQ(Cp437FromUtf16(Utf16FromCp437(all)), all);
  EXPECT_EQ(Utf16FromCp437("\x84\x9A"
                           "a/"),
            u"äÜa/");
}

}  // namespace
}  // namespace zambrik
