#include "platform/browser/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zambrik {
namespace {

TEST(PageCommandLineTest, TailAndEntryOfTheArguments) {
  const struct {
    const char* name;
    std::vector<const char*> argv;
    std::string tail;
    std::string entry;
  } cases[] = {
      {"the page's name and command",
       {"zambrik", "3+4"},
       "3+4",
       "CMDLINE=zambrik 3+4"},
      // The command is one argument: its blanks are its own.
      {"a command with blanks",
       {"zambrik", "sqr  2 "},
       "sqr  2 ",
       "CMDLINE=zambrik sqr  2 "},
      {"an empty command", {"zambrik", ""}, "", "CMDLINE=zambrik "},
      {"no command", {"zambrik"}, "", "CMDLINE=zambrik"},
      {"no name either", {}, "", "CMDLINE=zambrik"},
      {"more arguments, a blank between each two",
       {"zambrik", "sqr", "2"},
       "sqr 2",
       "CMDLINE=zambrik sqr 2"},
      // UTF-8 in, code page 437 out, in the name as in the command.
      {"umlauts",
       {"z\xC3\xA4hl", "\xC3\x84+1"},
       "\x8E+1",
       "CMDLINE=z\x84hl \x8E+1"},
      {"a character the code page lacks",
       {"zambrik", "\xE2\x82\xAC"},
       "?",
       "CMDLINE=zambrik ?"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int argc = static_cast<int>(c.argv.size());
    EXPECT_EQ(CommandTailOfPageArguments(argc, c.argv.data()), c.tail);
    EXPECT_EQ(CmdlineEntryOfPageArguments(argc, c.argv.data()), c.entry);
  }
}

}  // namespace
}  // namespace zambrik
