#include "platform/windows/dos_path.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/utf8.h"

namespace zambrik {
namespace {

std::string Readable(std::u16string_view text) {
  std::string out;
  for (const char16_t c : text) AppendUtf8(out, c);
  return out;
}

// The folders of a machine, by the folder that holds them, as the host
// lists them; the lister notes what it was asked.
const std::map<std::u16string, std::vector<std::u16string>> kFolders = {
    {u"c:\\users\\",
     {u"Użytkownik", u"文档", u"first.last", u"Łódź", u"Żódź", u"?x"}},
    {u"c:\\users\\Użytkownik\\", {u"ŁÓDŹ"}},
    {u"", {u"Λ"}},
    {u"d:", {u"Ł"}},
};

TEST(WindowsDosPath, FoldersAsTheSystemHasThem) {
  const struct {
    const char* name;
    std::string dos_name;  // code page 437, lower-cased as the program has it
    std::optional<std::u16string> path;
    std::vector<std::u16string> listed;
  } cases[] = {
      // Parts that Windows can name go as they are, none listed.
      {"the file alone", "zambrik.txt", u"zambrik.txt", {}},
      {"a drive and folders",
       "c:\\users\\first.last\\zambrik.txt",
       u"c:\\users\\first.last\\zambrik.txt",
       {}},
      {"what no DOS name may hold",
       "zambrik-1.2.3-win64\\zambrik\\onedrive - contoso, inc\\a+b\\[x]\\"
       "zambrik.txt",
       u"zambrik-1.2.3-win64\\zambrik\\onedrive - contoso, inc\\a+b\\[x]\\"
       u"zambrik.txt",
       {}},
      {"a folder that is not there",
       "c:\\nowhere\\zambrik.txt",
       u"c:\\nowhere\\zambrik.txt",
       {}},
      {"code page 437 letters",
       "c:\\z\x81rich\\zambrik.txt",
       u"c:\\zürich\\zambrik.txt",
       {}},
      {"a server's share",
       "\\\\server\\share\\zambrik.txt",
       u"\\\\server\\share\\zambrik.txt",
       {}},
      // A "?" for each character code page 437 lacks.
      {"one letter lost",
       "c:\\users\\u?ytkownik\\zambrik.txt",
       u"c:\\users\\Użytkownik\\zambrik.txt",
       {u"c:\\users\\"}},
      {"every letter lost",
       "c:\\users\\??\\zambrik.txt",
       u"c:\\users\\文档\\zambrik.txt",
       {u"c:\\users\\"}},
      {"two folders, capitals",
       "c:\\users\\u?ytkownik\\??d?\\zambrik.txt",
       u"c:\\users\\Użytkownik\\ŁÓDŹ\\zambrik.txt",
       {u"c:\\users\\", u"c:\\users\\Użytkownik\\"}},
      {"twins: the first in code units",
       "c:\\users\\?\xA2"
       "d?\\zambrik.txt",
       u"c:\\users\\Łódź\\zambrik.txt",
       {u"c:\\users\\"}},
      {"in the current folder", "?\\zambrik.txt", u"Λ\\zambrik.txt", {u""}},
      {"on a drive's current folder",
       "d:?\\zambrik.txt",
       u"d:Ł\\zambrik.txt",
       {u"d:"}},
      // Nothing found: the folder is not there.
      {"one character for two",
       "c:\\users\\?\\zambrik.txt",
       std::nullopt,
       {u"c:\\users\\"}},
      {"a letter the code page has",
       "c:\\users\\l\xA2"
       "d?\\zambrik.txt",
       std::nullopt,
       {u"c:\\users\\"}},
      {"below a folder not found",
       "c:\\users\\?\\?\\zambrik.txt",
       std::nullopt,
       {u"c:\\users\\"}},
      {"what no folder holds",
       "c:\\users\\a*b\\zambrik.txt",
       std::nullopt,
       {u"c:\\users\\"}},
      {"a colon within",
       "c:\\users\\a:b\\zambrik.txt",
       std::nullopt,
       {u"c:\\users\\"}},
      // A folder named by a "?" of its own is no Windows folder; "?x" is
      // listed here only to show that it is compared like any other.
      {"a name of the listing with the question mark",
       "c:\\users\\?x\\z.txt",
       u"c:\\users\\?x\\z.txt",
       {u"c:\\users\\"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::u16string> listed;
    const ListFolders list = [&](const std::u16string& folder) {
      listed.push_back(folder);
      const auto found = kFolders.find(folder);
      return found == kFolders.end() ? std::vector<std::u16string>()
                                     : found->second;
    };
    const std::optional<std::u16string> path =
        WindowsPathOfDosName(c.dos_name, list);
    EXPECT_EQ(path.has_value(), c.path.has_value());
    if (path && c.path) {
      EXPECT_EQ(Readable(*path), Readable(*c.path));
    }
    EXPECT_EQ(listed, c.listed);
  }
}

TEST(WindowsDosPath, NoWindowsName) {
  EXPECT_FALSE(NoWindowsName(u"first.last, a+b [x]"));
  EXPECT_FALSE(NoWindowsName(u"Użytkownik"));
  for (const char16_t c : std::u16string(u"?*<>|\":\t\x01")) {
    EXPECT_TRUE(NoWindowsName(std::u16string(u"a") + c)) << int(c);
  }
}

TEST(WindowsDosPath, DirectoryPart) {
  struct Case {
    std::u16string path;
    std::u16string directory;
  };
  const Case cases[] = {
      {u"C:\\TOOLS\\ZAMBRIK.TXT", u"C:\\TOOLS\\"},
      {u"logs/zambrik.txt", u"logs/"},
      {u"a\\b/c.txt", u"a\\b/"},
      {u"D:zambrik.txt", u"D:"},
      {u"C:\\zambrik.txt", u"C:\\"},
      {u"\\zambrik.txt", u"\\"},
      {u"zambrik.txt", u""},
      {u"", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Readable(c.path));
    EXPECT_EQ(Readable(DirectoryPart(c.path)), Readable(c.directory));
  }
}

}  // namespace
}  // namespace zambrik
