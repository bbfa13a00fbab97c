#include "platform/windows/command_line.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/utf8.h"

namespace zambrik {
namespace {

using namespace std::string_literals;

// UTF-16 as UTF-8, for readable failure messages.
std::string Readable(std::u16string_view text) {
  std::string out;
  for (const char16_t c : text) AppendUtf8(out, c);
  return out;
}

TEST(WindowsCommandLine, CommandTail) {
  struct Case {
    std::u16string command_line;
    std::u16string tail;
  };
  const Case cases[] = {
      {u"zambrik 3+4", u" 3+4"},
      {u"zambrik", u""},
      {u"", u""},
      {u"ZAMBRIK.EXE   7\\2  ", u"   7\\2  "},
      {u"zambrik\t3+4", u"\t3+4"},
      // A quoted name ends at the next quote, blanks in it included, and
      // what follows it at once is the tail.
      {u"\"C:\\Program Files\\zambrik.exe\" sqr 2", u" sqr 2"},
      {u"\"zambrik\"3+4", u"3+4"},
      {u"\"C:\\no end", u""},
      // Quotes in the tail stay, as typed.
      {u"zambrik \"a b\" \"\"c", u" \"a b\" \"\"c"},
      // Only a leading quote starts a quoted name.
      {u"zam\"brik x\" 1", u" x\" 1"},
      {u"C:\\TOOLS\\ZAMBRIK.EXE ?", u" ?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Readable(c.command_line));
    EXPECT_EQ(Readable(CommandTailOfCommandLine(c.command_line)),
              Readable(c.tail));
  }
}

TEST(WindowsCommandLine, EnvironmentKeepsOrderWithCmdlineFirst) {
  // An environment block: entries ended by NUL, the block by another.
  const std::u16string block =
      u"=C:=C:\\CMDLINE\0PATH=C:\\Windows\0GRUSS=Grüße\0"s;
  EXPECT_EQ(
      ProgramEnvironment(block.c_str(), u"zambrik  3+4"),
      (std::vector<std::string>{"CMDLINE=zambrik  3+4", "PATH=C:\\Windows",
                                "GRUSS=Gr\x81\xE1"
                                "e"}));
}

// The entry named CMDLINE first, the user's or the host's own; the others
// after it in their order, those that merely hold the word among them.
TEST(WindowsCommandLine, EnvironmentEntryNamedCmdlineFirst) {
  struct Case {
    const char* name;
    std::u16string block;
    std::vector<std::string> entries;
  };
  const Case cases[] = {
      {"set by the user",
       u"A=1\0CMDLINE=other 1\0B=2\0"s,
       {"CMDLINE=other 1", "A=1", "B=2"}},
      {"two set: the first",
       u"CMDLINE=a\0CMDLINE=b\0"s,
       {"CMDLINE=a", "CMDLINE=b"}},
      {"the user's in code page 437",
       u"CMDLINE=zähl 1\0"s,
       {"CMDLINE=z\x84hl 1"}},
      {"names that hold the word",
       u"JOB_CMDLINE=C:\\notes --fast\0GRUB_CMDLINE_LINUX=quiet\0"
       u"XCMDLINEX=x\0PATH=C:\\CMDLINE\0CMDLINE\0"s,
       {"CMDLINE=z 1", "JOB_CMDLINE=C:\\notes --fast",
        "GRUB_CMDLINE_LINUX=quiet", "XCMDLINEX=x", "PATH=C:\\CMDLINE",
        "CMDLINE"}},
      // The program looks for the word in upper case only.
      {"in lower case it does not count",
       u"cmdline=x\0"s,
       {"CMDLINE=z 1", "cmdline=x"}},
      {"an empty block", u"\0"s, {"CMDLINE=z 1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ProgramEnvironment(c.block.c_str(), u"z 1"), c.entries);
  }
  EXPECT_EQ(ProgramEnvironment(nullptr, u"z"),
            (std::vector<std::string>{"CMDLINE=z"}));
}

// A machine with the zip's folder and an installed folder on PATH, as a
// PATH search answers for each name; a name it does not list finds nothing.
const std::map<std::u16string, std::u16string> kFound = {
    {u"zambrik", u"C:\\Program Files\\ZAMBRIK\\zambrik.exe"},
    {u"zambrik.exe", u"C:\\Program Files\\ZAMBRIK\\zambrik.exe"},
    {u"ZAMBRIK", u"C:\\Program Files\\ZAMBRIK\\zambrik.exe"},
    {u"calc", u"c:\\zip\\zambrik\\CALC.EXE"},
    {u"calc.exe", u"c:\\zip\\zambrik\\CALC.EXE"},
    // An older batch file of the name comes first: only 'tool.exe' typed
    // reaches the program.
    {u"tool", u"C:\\Scripts\\tool.bat"},
    {u"tool.exe", u"C:\\bin\\tool.exe"},
    {u"my calc", u"C:\\my tools\\my calc.exe"},
    {u"my calc.exe", u"C:\\my tools\\my calc.exe"},
    {u"run", u"\\\\server\\share\\run.exe"},
    {u"plain", u"C:\\bin\\plain"},
};

std::u16string Found(std::u16string_view name) {
  const auto found = kFound.find(std::u16string(name));
  return found == kFound.end() ? u"" : found->second;
}

TEST(WindowsCommandLine, PowerShellsResolvedPathTakenAsTyped) {
  const struct {
    const char* name;
    std::u16string parent;
    std::u16string command_line;
    std::u16string typed;
  } cases[] = {
      // What PowerShell writes for a typed 'zambrik 3+4': the path quoted.
      {"Windows PowerShell", u"powershell.exe",
       u"\"C:\\Program Files\\ZAMBRIK\\zambrik.exe\" 3+4", u"zambrik 3+4"},
      {"PowerShell 7", u"pwsh.exe",
       u"\"C:\\Program Files\\ZAMBRIK\\zambrik.exe\" 3+4", u"zambrik 3+4"},
      {"the ISE of Windows PowerShell", u"powershell_ise.exe",
       u"\"C:\\Program Files\\ZAMBRIK\\zambrik.exe\" 3+4", u"zambrik 3+4"},
      {"the ISE's name in capitals, as a path",
       u"C:\\WINDOWS\\system32\\WindowsPowerShell\\v1.0\\POWERSHELL_ISE.EXE",
       u"\"C:\\Program Files\\ZAMBRIK\\zambrik.exe\" 3+4", u"zambrik 3+4"},
      {"the parent's name in upper case, as a path", u"C:\\PS\\PWSH.EXE",
       u"\"C:\\Program Files\\ZAMBRIK\\zambrik.exe\" 3+4", u"zambrik 3+4"},
      // The tail as it came, blanks and quotes included.
      {"the tail kept", u"pwsh.exe",
       u"\"C:\\Program Files\\ZAMBRIK\\zambrik.exe\"  \"3 + 4\" ",
       u"zambrik  \"3 + 4\" "},
      {"no tail", u"pwsh.exe", u"\"C:\\Program Files\\ZAMBRIK\\zambrik.exe\"",
       u"zambrik"},
      // Not quoted, and in another case than the search gives it.
      {"the zip's folder, not quoted", u"powershell.exe",
       u"C:\\ZIP\\ZAMBRIK\\calc.exe sqr 2", u"calc sqr 2"},
      {"slashes", u"pwsh.exe", u"C:/zip/zambrik/calc.exe 1", u"calc 1"},
      {"the file name when the stem finds another file", u"pwsh.exe",
       u"\"C:\\bin\\tool.exe\" 3+4", u"tool.exe 3+4"},
      {"a name with a blank, quoted", u"pwsh.exe",
       u"\"C:\\my tools\\my calc.exe\" 1+1", u"\"my calc\" 1+1"},
      {"a server's share", u"pwsh.exe", u"\"\\\\server\\share\\run.exe\" 2",
       u"run 2"},
      {"a file without an extension", u"pwsh.exe", u"\"C:\\bin\\plain\" 2",
       u"plain 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CallerQuestions ask{[&] { return c.parent; }, Found};
    EXPECT_EQ(Readable(CommandLineAsTyped(c.command_line, ask)),
              Readable(c.typed));
  }
}

TEST(WindowsCommandLine, WrittenPathsAndOtherParentsKeepTheCommandLine) {
  const struct {
    const char* name;
    std::u16string parent;
    std::u16string command_line;
  } cases[] = {
      // cmd.exe passes what was typed: a path there was written by the user.
      {"cmd.exe", u"cmd.exe",
       u"\"C:\\Program Files\\ZAMBRIK\\zambrik.exe\" 3+4"},
      {"a program of a similar name", u"powershell_ise2.exe",
       u"\"C:\\Program Files\\ZAMBRIK\\zambrik.exe\" 3+4"},
      {"a name that holds a PowerShell's", u"mypwsh.exe",
       u"\"C:\\Program Files\\ZAMBRIK\\zambrik.exe\" 3+4"},
      {"a PowerShell's name without its extension", u"pwsh",
       u"\"C:\\Program Files\\ZAMBRIK\\zambrik.exe\" 3+4"},
      {"no parent to be found", u"",
       u"\"C:\\Program Files\\ZAMBRIK\\zambrik.exe\" 3+4"},
      // A copy that PATH does not lead to: the user wrote its path.
      {"a copy elsewhere", u"pwsh.exe", u"\"D:\\copy\\zambrik.exe\" 3+4"},
      {"a folder on PATH, another file of the name first", u"pwsh.exe",
       u"\"C:\\Scripts\\tool.exe\" 3+4"},
      {"a name nothing finds", u"pwsh.exe", u"\"C:\\x\\other.exe\" 3+4"},
      // Not a full path: what cmd.exe would pass too.
      {"the name", u"pwsh.exe", u"zambrik 3+4"},
      {"from the current folder", u"pwsh.exe", u".\\zambrik 3+4"},
      {"a folder in front", u"pwsh.exe", u"tools\\zambrik.exe 3+4"},
      {"a drive's current folder", u"pwsh.exe", u"C:zambrik.exe 3+4"},
      {"a folder's path", u"pwsh.exe", u"\"C:\\Program Files\\ZAMBRIK\\\" 1"},
      {"empty", u"pwsh.exe", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CallerQuestions ask{[&] { return c.parent; }, Found};
    EXPECT_EQ(Readable(CommandLineAsTyped(c.command_line, ask)),
              Readable(c.command_line));
  }
}

// A name the user typed costs no look at the system's processes or files.
TEST(WindowsCommandLine, AsksTheSystemOnlyForAFullPath) {
  int parent_asked = 0;
  int searched = 0;
  const CallerQuestions ask{[&] {
                              ++parent_asked;
                              return std::u16string(u"cmd.exe");
                            },
                            [&](std::u16string_view name) {
                              ++searched;
                              return Found(name);
                            }};
  EXPECT_EQ(CommandLineAsTyped(u"zambrik 3+4", ask), u"zambrik 3+4");
  EXPECT_EQ(CommandLineAsTyped(u".\\zambrik 3+4", ask), u".\\zambrik 3+4");
  EXPECT_EQ(parent_asked, 0);
  // Another parent: no search.
  EXPECT_EQ(CommandLineAsTyped(u"C:\\bin\\tool.exe 1", ask),
            u"C:\\bin\\tool.exe 1");
  EXPECT_EQ(parent_asked, 1);
  EXPECT_EQ(searched, 0);
}

TEST(WindowsCommandLine, PathSearchCandidates) {
  const struct {
    const char* name;
    std::u16string file;
    std::u16string path;
    std::u16string pathext;
    std::vector<std::u16string> candidates;
  } cases[] = {
      {"each folder, each extension in turn",
       u"zambrik",
       u"C:\\bin;\"D:\\my tools\\\"",
       u".EXE;.BAT",
       {u"C:\\bin\\zambrik.EXE", u"C:\\bin\\zambrik.BAT",
        u"D:\\my tools\\zambrik.EXE", u"D:\\my tools\\zambrik.BAT"}},
      {"a name with an extension as it is",
       u"zambrik.exe",
       u"C:\\bin;C:\\Tools",
       u".COM;.EXE",
       {u"C:\\bin\\zambrik.exe", u"C:\\Tools\\zambrik.exe"}},
      {"empty entries skipped, a slash kept",
       u"z",
       u";C:/bin/;;C:\\a;",
       u".EXE;",
       {u"C:/bin/z.EXE", u"C:\\a\\z.EXE"}},
      {"Windows' extensions when PATHEXT is not set",
       u"z",
       u"C:\\bin",
       u"",
       {u"C:\\bin\\z.COM", u"C:\\bin\\z.EXE", u"C:\\bin\\z.BAT",
        u"C:\\bin\\z.CMD"}},
      {"no PATH", u"z", u"", u".EXE", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> expected;
    for (const std::u16string& candidate : c.candidates) {
      expected.push_back(Readable(candidate));
    }
    std::vector<std::string> found;
    for (const std::u16string& candidate :
         PathSearchCandidates(c.file, c.path, c.pathext)) {
      found.push_back(Readable(candidate));
    }
    EXPECT_EQ(found, expected);
  }
}

}  // namespace
}  // namespace zambrik
