#include "platform/posix/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zambrik {
namespace {

TEST(CommandLineTest, EntryOfTheArguments) {
  const struct {
    const char* name;
    std::vector<std::string> argv;
    std::string entry;
  } cases[] = {
      {"the name as typed and the argument",
       {"zambrik", "3+4"},
       "CMDLINE=zambrik 3+4"},
      // The typed path names the LogFile's directory, so it stays as typed.
      {"a relative path and two arguments",
       {"../bin/zambrik", "sqr", "2"},
       "CMDLINE=../bin/zambrik sqr 2"},
      {"no argument", {"zambrik"}, "CMDLINE=zambrik"},
      // Each argument as it came: inner blanks kept, an empty one still
      // adds its blank.
      {"arguments with blanks, an empty one",
       {"zambrik", "sqr 2", ""},
       "CMDLINE=zambrik sqr 2 "},
      // A name with a blank or a tab is quoted, as a Windows command line
      // holds it, so that the LogFile's name is taken from it whole; the
      // arguments are not.
      {"a blank in the name",
       {"/opt/my tools/zambrik", "3+4"},
       "CMDLINE=\"/opt/my tools/zambrik\" 3+4"},
      {"a tab in the name",
       {"my\ttools/zambrik", "a b"},
       "CMDLINE=\"my\ttools/zambrik\" a b"},
      {"a blank at the name's end, no argument",
       {"zambrik "},
       "CMDLINE=\"zambrik \""},
      // Quotes around this name would end it at its own quote.
      {"a name with a blank and a quote of its own",
       {"/tmp/a\"b c/zambrik", "3+4"},
       "CMDLINE=/tmp/a\"b c/zambrik 3+4"},
      {"other white space is no blank",
       {"my\ntools/zambrik", "1"},
       "CMDLINE=my\ntools/zambrik 1"},
      {"bytes that are not UTF-8 pass",
       {"zambrik", "\xFF+1"},
       "CMDLINE=zambrik \xFF+1"},
      // The host's folders as they are, whatever a DOS name may hold.
      {"folders of the host",
       {"/home/first.last/OneDrive - Contoso, Inc/a+b/[x]/zambrik", "3+4"},
       "CMDLINE=\"/home/first.last/OneDrive - Contoso, Inc/a+b/[x]/zambrik\" "
       "3+4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<const char*> argv;
    for (const std::string& argument : c.argv) argv.push_back(argument.c_str());
    argv.push_back(nullptr);
    EXPECT_EQ(
        CmdlineEntryOfArguments(static_cast<int>(c.argv.size()), argv.data()),
        c.entry);
  }
}

TEST(CommandLineTest, NoName) {
  // A process may be started with no argv[0] at all.
  const char* const no_arguments[] = {nullptr};
  EXPECT_EQ(CmdlineEntryOfArguments(0, no_arguments), "CMDLINE=");
}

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
