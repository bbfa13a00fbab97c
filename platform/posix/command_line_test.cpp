#include "platform/posix/command_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace zambrik {
namespace {

/// The pointers of a null-ended array, as main and environ give them.
std::vector<const char*> Pointers(const std::vector<std::string>& texts) {
  std::vector<const char*> pointers;
  for (const std::string& text : texts) pointers.push_back(text.c_str());
  pointers.push_back(nullptr);
  return pointers;
}

TEST(CommandLineTest, HostAddsTheEntryOnlyWhenNoneHoldsCmdline) {
  const struct {
    const char* name;
    std::vector<std::string> argv;
    std::vector<std::string> environment;
    std::optional<std::string> added;
  } cases[] = {
      {"the name as typed and the argument",
       {"zambrik", "3+4"},
       {},
       "CMDLINE=zambrik 3+4"},
      // The typed path names the LogFile's directory, so it stays as typed.
      {"a relative path and two arguments",
       {"../bin/zambrik", "sqr", "2"},
       {"PATH=/usr/bin", "HOME=/root"},
       "CMDLINE=../bin/zambrik sqr 2"},
      {"no argument", {"zambrik"}, {}, "CMDLINE=zambrik"},
      // Each argument as it came: inner blanks kept, an empty one still
      // adds its blank.
      {"arguments with blanks, an empty one",
       {"zambrik", "sqr 2", ""},
       {},
       "CMDLINE=zambrik sqr 2 "},
      // A name with a blank or a tab is quoted, as a Windows command line
      // holds it, so that the LogFile's name is taken from it whole; the
      // arguments are not.
      {"a blank in the name",
       {"/opt/my tools/zambrik", "3+4"},
       {},
       "CMDLINE=\"/opt/my tools/zambrik\" 3+4"},
      {"a tab in the name",
       {"my\ttools/zambrik", "a b"},
       {},
       "CMDLINE=\"my\ttools/zambrik\" a b"},
      {"a blank at the name's end, no argument",
       {"zambrik "},
       {},
       "CMDLINE=\"zambrik \""},
      // Quotes around this name would end it at its own quote.
      {"a name with a blank and a quote of its own",
       {"/tmp/a\"b c/zambrik", "3+4"},
       {},
       "CMDLINE=/tmp/a\"b c/zambrik 3+4"},
      {"other white space is no blank",
       {"my\ntools/zambrik", "1"},
       {},
       "CMDLINE=my\ntools/zambrik 1"},
      {"bytes that are not UTF-8 pass",
       {"zambrik", "\xFF+1"},
       {},
       "CMDLINE=zambrik \xFF+1"},
      {"the user's entry wins",
       {"zambrik", "3+4"},
       {"PATH=/usr/bin", "CMDLINE=calc 1+1"},
       std::nullopt},
      // The program takes any entry that holds the word, so the host must
      // not add a second one behind it.
      {"the word in another entry's value",
       {"zambrik", "3+4"},
       {"PATH=/opt/CMDLINE/bin"},
       std::nullopt},
      {"an entry of the word alone", {"zambrik"}, {"CMDLINE"}, std::nullopt},
      // The program looks for the word in upper case only.
      {"a lower-case entry is not one",
       {"zambrik", "3+4"},
       {"cmdline=calc 1+1", "CmdLine=calc"},
       "CMDLINE=zambrik 3+4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<const char*> argv = Pointers(c.argv);
    const std::vector<const char*> envp = Pointers(c.environment);
    EXPECT_EQ(CmdlineEntryToAdd(static_cast<int>(c.argv.size()), argv.data(),
                                envp.data()),
              c.added);
  }
}

TEST(CommandLineTest, NoNameAndNoEnvironment) {
  // A process may be started with no argv[0] at all, and with no
  // environment.
  const char* const no_arguments[] = {nullptr};
  EXPECT_EQ(CmdlineEntryToAdd(0, no_arguments, nullptr), "CMDLINE=");
  const char* const no_entries[] = {nullptr};
  EXPECT_EQ(CmdlineEntryToAdd(0, no_arguments, no_entries), "CMDLINE=");
}

}  // namespace
}  // namespace zambrik
