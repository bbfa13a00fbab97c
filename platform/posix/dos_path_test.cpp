#include "platform/posix/dos_path.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/posix/child_process_testing.h"
#include "platform/posix/files.h"

namespace zambrik {
namespace {

/// One entry to make: a directory ("name/"), a symbolic link ("name" ->
/// `link`), or a file with `content`.
struct Entry {
  std::string name;
  std::string link = "";
  std::string content = "old\r\n";
};

/// A fresh directory with the given entries, made in the order given;
/// removed with everything in it at the end.
class Scratch {
 public:
  explicit Scratch(const std::vector<Entry>& entries) {
    std::string pattern = "/tmp/zambrik-dos-path-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
      ADD_FAILURE() << "no scratch directory";
      return;
    }
    path_ = pattern;
    for (const Entry& entry : entries) {
      const std::string at = path_ + "/" + entry.name;
      if (!entry.link.empty()) {
        EXPECT_EQ(::symlink(entry.link.c_str(), at.c_str()), 0) << at;
      } else if (entry.name.back() == '/') {
        EXPECT_EQ(::mkdir(at.c_str(), 0755), 0) << at;
      } else {
        std::ofstream(at, std::ios::binary) << entry.content;
      }
    }
  }
  ~Scratch() {
    if (path_.empty()) return;
    ::nftw(
        path_.c_str(),
        [](const char* path, const struct stat*, int, struct FTW*) {
          return ::remove(path);
        },
        16, FTW_DEPTH | FTW_PHYS);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  const std::string& path() const { return path_; }

  std::string Read(const std::string& name) const {
    std::ifstream in(path_ + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in),
                       std::istreambuf_iterator<char>());
  }

  /// Every entry below the directory, as "name", "name/" for a directory
  /// and "name@" for a link, sorted.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    List("", &names);
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  void List(const std::string& sub, std::vector<std::string>* names) const {
    DIR* dir = ::opendir((path_ + "/" + sub).c_str());
    if (dir == nullptr) return;
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      struct stat info {};
      ::lstat((path_ + "/" + sub + name).c_str(), &info);
      if (S_ISLNK(info.st_mode)) {
        names->push_back(sub + name + "@");
      } else if (S_ISDIR(info.st_mode)) {
        names->push_back(sub + name + "/");
        List(sub + name + "/", names);
      } else {
        names->push_back(sub + name);
      }
    }
    ::closedir(dir);
  }

  std::string path_;
};

// Each part of the path found as DOS finds a name, below a base directory.
TEST(FindDosPathTest, EachPartAsDosFindsIt) {
  const struct {
    const char* name;
    std::vector<Entry> entries;
    std::string path;  // as the program's lower-cased DOS name gives it
    std::string found;
  } cases[] = {
      {"the exact name", {{"zambrik.txt"}}, "zambrik.txt", "zambrik.txt"},
      {"a directory with capitals",
       {{"Downloads/"}},
       "downloads/zambrik.txt",
       "Downloads/zambrik.txt"},
      {"an old log in capitals",
       {{"Tools/"}, {"Tools/ZAMBRIK.TXT"}},
       "tools/zambrik.txt",
       "Tools/ZAMBRIK.TXT"},
      // The program's own name from a command line typed in capitals.
      {"an upper-case name finds a lower-case entry",
       {{"tools/"}, {"tools/zambrik.txt"}},
       "TOOLS/ZAMBRIK.TXT",
       "tools/zambrik.txt"},
      // Of entries that differ only in case, the one spelled as asked is the
      // one the user meant.
      {"the exact entry wins over its twins",
       {{"Downloads/"}, {"downloads/"}, {"DOWNLOADS/"}},
       "downloads/zambrik.txt",
       "downloads/zambrik.txt"},
      {"the exact file wins",
       {{"ZAMBRIK.TXT"}, {"zambrik.txt"}},
       "zambrik.txt",
       "zambrik.txt"},
      // Neither is exact: the first in byte order, a capital where they
      // first differ.
      {"two twins, neither exact",
       {{"Zambrik.txt"}, {"ZAMBRIK.TXT"}, {"zAMBRIK.TXT"}},
       "zambrik.txt",
       "ZAMBRIK.TXT"},
      {"twins that differ further on",
       {{"sUB/"}, {"Sub/"}},
       "sub/x.txt",
       "Sub/x.txt"},
      // Nothing matches: the name as given, and below it nothing is looked
      // for.
      {"a new file", {}, "zambrik.txt", "zambrik.txt"},
      {"a missing directory",
       {{"Sub/"}},
       "missing/sub/x.txt",
       "missing/sub/x.txt"},
      // Only 'A' to 'Z' fold: 'Ä' and 'ä' are two names.
      {"other letters keep their case",
       {{"\xC3\x84.txt"}},
       "\xC3\xA4.txt",
       "\xC3\xA4.txt"},
      {"other letters must match as they are",
       {{"\xC3\x84PFEL/"}},
       "\xC3\x84pfel/x.txt",
       "\xC3\x84PFEL/x.txt"},
      {"a name of another length is no twin",
       {{"ZAMBRIK.TXT~"}, {"ZAMBRIK.TX"}},
       "zambrik.txt",
       "zambrik.txt"},
      // "." and ".." stay; the parts after them are found where they lead.
      {"dot and dot-dot",
       {{"A/"}, {"B/"}, {"B/X.TXT"}},
       "a/../b/./x.txt",
       "A/../B/./X.TXT"},
      {"empty parts", {{"Sub/"}}, "sub//", "Sub//"},
      // A link is a name like any: the file code follows it afterwards.
      {"a link to a directory, and a name in its target",
       {{"Real/"}, {"Real/OLD.TXT"}, {"Link", "Real"}},
       "link/old.txt",
       "Link/OLD.TXT"},
      {"a dangling link",
       {{"ZAMBRIK.TXT", "elsewhere.txt"}},
       "zambrik.txt",
       "ZAMBRIK.TXT"},
      // A character that code page 437 lacks came in as "?": the folder's
      // name, as the program would hold it, finds it; so does a byte that
      // is no UTF-8, held as the code page 437 character of its value.
      {"a letter code page 437 lacks",
       {{"\xC5\x81\xC3\xB3"
         "d\xC5\xBA/"}},
       "?\xC3\xB3"
       "d?/zambrik.txt",
       "\xC5\x81\xC3\xB3"
       "d\xC5\xBA/zambrik.txt"},
      {"letters code page 437 lacks, in capitals",
       {{"\xC5\x81\xC3\x93"
         "D\xC5\xB9/"}},
       "??d?/x.txt",
       "\xC5\x81\xC3\x93"
       "D\xC5\xB9/x.txt"},
      {"twins for a letter code page 437 lacks: the first in byte order",
       {{"\xC5\xBB"
         "x/"},
        {"\xC5\x81"
         "x/"},
        {"\xE6\x96\x87"
         "x/"}},
       "?x/y.txt",
       "\xC5\x81"
       "x/y.txt"},
      {"a folder named with the question mark itself is exact",
       {{"\xC5\x81"
         "x/"},
        {"?x/"}},
       "?x/y.txt",
       "?x/y.txt"},
      {"a byte that is no UTF-8",
       {{"caf\xE9/"}},
       "caf\xCE\x98/x.txt",
       "caf\xE9/x.txt"},
      // The "?" stands for one character the code page lacks, and for no
      // other.
      {"a question mark for a letter the code page has",
       {{"L\xC3\xB3"
         "d\xC5\xBA/"}},
       "?\xC3\xB3"
       "d?/x.txt",
       "?\xC3\xB3"
       "d?/x.txt"},
      {"a question mark for two letters",
       {{"\xC5\x81\xC5\x81/"}},
       "?/x.txt",
       "?/x.txt"},
      // The host's folders, whatever a DOS name may hold.
      {"folders no DOS name may be",
       {{"zambrik-1.2.3-linux-x86_64/"},
        {"zambrik-1.2.3-linux-x86_64/first.last/"},
        {"zambrik-1.2.3-linux-x86_64/first.last/OneDrive - Contoso, Inc/"},
        {"zambrik-1.2.3-linux-x86_64/first.last/OneDrive - Contoso, Inc/a+b/"},
        {"zambrik-1.2.3-linux-x86_64/first.last/OneDrive - Contoso, "
         "Inc/a+b/[x]/"}},
       "zambrik-1.2.3-linux-x86_64/first.last/onedrive - contoso, "
       "inc/a+b/[x]/zambrik.txt",
       "zambrik-1.2.3-linux-x86_64/first.last/OneDrive - Contoso, "
       "Inc/a+b/[x]/zambrik.txt"},
      // The open reports what lies in the way.
      {"a file where a directory should be",
       {{"PLAIN.TXT"}},
       "plain.txt/x.txt",
       "PLAIN.TXT/x.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Scratch scratch(c.entries);
    EXPECT_EQ(FindDosPath(scratch.path(), c.path),
              scratch.path() + "/" + c.found);
  }
}

/// Every spelling of the lower-case `name` with at least one capital.
std::vector<Entry> Twins(const std::string& name) {
  std::vector<Entry> twins;
  for (unsigned capitals = 1; capitals < (1u << name.size()); ++capitals) {
    std::string twin = name;
    for (std::size_t i = 0; i < name.size(); ++i) {
      if ((capitals >> i) & 1) twin[i] = char(twin[i] - 'a' + 'A');
    }
    twins.push_back({twin});
  }
  return twins;
}

TEST(FindDosPathTest, TwinsAreSettledWhateverTheDirectoryOrder) {
  // Fifteen twins of a name, none exact, made in two orders: a directory
  // lists them in an order of its own (of their making, or of a hash of
  // the names), and the byte-order first must win in every case.
  for (const std::string name : {"abcd", "kmnp", "logs"}) {
    std::string upper = name;
    for (char& c : upper) c = char(c - 'a' + 'A');
    for (const bool backward : {false, true}) {
      SCOPED_TRACE(name + (backward ? ", made backward" : ""));
      std::vector<Entry> entries = Twins(name);
      if (backward) std::reverse(entries.begin(), entries.end());
      const Scratch scratch(entries);
      EXPECT_EQ(FindDosPath(scratch.path(), name),
                scratch.path() + "/" + upper);
      // An exact spelling is taken as it is.
      const std::string exact = entries[7].name;
      EXPECT_EQ(FindDosPath(scratch.path(), exact),
                scratch.path() + "/" + exact);
    }
  }
}

TEST(FindDosPathTest, AbsoluteAndRelativePaths) {
  const Scratch scratch({{"Downloads/"}});
  // An absolute path leaves the base aside and is found from "/", every
  // part of it: the scratch directory's own name in capitals too; the new
  // file's name stays as given.
  std::string upper = scratch.path() + "/downloads/z.txt";
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; });
  EXPECT_EQ(FindDosPath("/nowhere", upper),
            scratch.path() + "/Downloads/Z.TXT");
  EXPECT_EQ(FindDosPath("", "/"), "/");
  // A relative path without a base is taken in the current directory, and
  // given relative.
  RunInChild([&] {
    ASSERT_EQ(::chdir(scratch.path().c_str()), 0);
    EXPECT_EQ(FindDosPath("", "downloads/z.txt"), "Downloads/z.txt");
    EXPECT_EQ(FindDosPath("", "./downloads/../downloads"),
              "./Downloads/../Downloads");
    EXPECT_EQ(FindDosPath("", ""), "");
  });
}

TEST(FindDosPathTest, DirectoryThatCannotBeListed) {
  // Passable but not readable: the entry can still be opened by its exact
  // name, but no twin can be seen.
  const Scratch scratch(
      {{"Locked/"}, {"Locked/ZAMBRIK.TXT"}, {"Locked/a.txt"}});
  RunAsUnprivileged(scratch.path(), [&] {
    ASSERT_EQ(::chmod((scratch.path() + "/Locked").c_str(), 0311), 0);
    EXPECT_EQ(FindDosPath(scratch.path(), "locked/zambrik.txt"),
              scratch.path() + "/Locked/zambrik.txt");
    EXPECT_EQ(FindDosPath(scratch.path(), "locked/a.txt"),
              scratch.path() + "/Locked/a.txt");
    ::chmod((scratch.path() + "/Locked").c_str(), 0755);
  });
}

// A name is found in the directory held open, wherever that directory has
// gone meanwhile, and whatever now stands where it stood.
TEST(FindDosEntryTest, NameInTheHeldDirectory) {
  const Scratch scratch({{"Dir/"}, {"Dir/LOG.TXT"}, {"Dir/a.txt"}});
  const int held =
      ::open((scratch.path() + "/Dir").c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::rename((scratch.path() + "/Dir").c_str(),
                     (scratch.path() + "/Moved").c_str()),
            0);
  ASSERT_EQ(::mkdir((scratch.path() + "/Dir").c_str(), 0755), 0);
  std::ofstream(scratch.path() + "/Dir/log.txt") << "elsewhere";
  const struct {
    const char* name;
    const char* found;
    bool exists;
  } cases[] = {
      {"log.txt", "LOG.TXT", true},
      {"LOG.TXT", "LOG.TXT", true},
      {"A.TXT", "a.txt", true},
      {"new.txt", "new.txt", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bool exists = !c.exists;
    EXPECT_EQ(FindDosEntry(held, c.name, &exists), c.found);
    EXPECT_EQ(exists, c.exists);
  }
  ::close(held);
}

// The file code finds the LogFile through the lookup, and treats what it
// finds as it treats a name given exactly.
class DosNamesThroughTheFileCode : public testing::Test {
 protected:
  FileStatus Replace(PosixFiles& files, const std::string& name,
                     const std::string& content) {
    OutputFileId id = -1;
    FileStatus status = files.Begin(name, &id);
    if (!status.ok()) return status;
    status = files.Write(id, content);
    if (!status.ok()) return status;
    return files.Commit(id);
  }
};

TEST_F(DosNamesThroughTheFileCode, OldUpperCaseLogIsReplaced) {
  const Scratch scratch({{"Tools/"}, {"Tools/ZAMBRIK.TXT"}});
  ASSERT_EQ(::chmod((scratch.path() + "/Tools/ZAMBRIK.TXT").c_str(), 0604), 0);
  PosixFiles files(scratch.path());
  ASSERT_TRUE(Replace(files, "tools/zambrik.txt", "3 + 4 = 7\r\n").ok());
  EXPECT_EQ(scratch.Read("Tools/ZAMBRIK.TXT"), "3 + 4 = 7\r\n");
  EXPECT_EQ(scratch.Names(),
            (std::vector<std::string>{"Tools/", "Tools/ZAMBRIK.TXT"}));
  struct stat info {};
  ASSERT_EQ(::stat((scratch.path() + "/Tools/ZAMBRIK.TXT").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0604u);
}

TEST_F(DosNamesThroughTheFileCode, NewLogInADirectoryWithCapitals) {
  const Scratch scratch({{"Downloads/"}});
  PosixFiles files(scratch.path());
  ASSERT_TRUE(Replace(files, "downloads/zambrik.txt", "1\r\n").ok());
  EXPECT_EQ(scratch.Read("Downloads/zambrik.txt"), "1\r\n");
  EXPECT_EQ(scratch.Names(),
            (std::vector<std::string>{"Downloads/", "Downloads/zambrik.txt"}));
}

// The program's name for a log beside a program in 'Łódź', code page 437
// with "?" for what it lacks, leads the file code to that folder.
TEST_F(DosNamesThroughTheFileCode, LogInAFolderCodePage437CannotName) {
  const Scratch scratch(
      {{"\xC5\x81\xC3\xB3"
        "d\xC5\xBA/"}});
  PosixFiles files(scratch.path());
  ASSERT_TRUE(Replace(files,
                      PathOfDosName("?\xA2"
                                    "d?\\zambrik.txt"),
                      "1\r\n")
                  .ok());
  EXPECT_EQ(scratch.Read("\xC5\x81\xC3\xB3"
                         "d\xC5\xBA/zambrik.txt"),
            "1\r\n");
  EXPECT_EQ(scratch.Names(),
            (std::vector<std::string>{"\xC5\x81\xC3\xB3"
                                      "d\xC5\xBA/",
                                      "\xC5\x81\xC3\xB3"
                                      "d\xC5\xBA/zambrik.txt"}));
}

TEST_F(DosNamesThroughTheFileCode, LinkFoundByCaseLeadsToItsTarget) {
  // The link stays a link; its target takes the new content, or is made.
  const Scratch scratch(
      {{"target.txt"}, {"LOG.TXT", "target.txt"}, {"NEW.TXT", "made.txt"}});
  PosixFiles files(scratch.path());
  ASSERT_TRUE(Replace(files, "log.txt", "1\r\n").ok());
  ASSERT_TRUE(Replace(files, "new.txt", "2\r\n").ok());
  EXPECT_EQ(scratch.Read("target.txt"), "1\r\n");
  EXPECT_EQ(scratch.Read("made.txt"), "2\r\n");
  EXPECT_EQ(scratch.Names(),
            (std::vector<std::string>{"LOG.TXT@", "NEW.TXT@", "made.txt",
                                      "target.txt"}));
}

// A directory that may be searched and written but not listed takes the
// log: an exact name is replaced, and a name of another case, which cannot
// be found there, is made as given.
TEST_F(DosNamesThroughTheFileCode, LogInADirectoryThatCannotBeListed) {
  const Scratch scratch(
      {{"Locked/"}, {"Locked/ZAMBRIK.TXT"}, {"Locked/a.txt"}});
  RunAsUnprivileged(scratch.path(), [&] {
    ASSERT_EQ(::chmod((scratch.path() + "/Locked").c_str(), 0311), 0);
    PosixFiles files(scratch.path());
    EXPECT_TRUE(Replace(files, "locked/a.txt", "1\r\n").ok());
    EXPECT_TRUE(Replace(files, "locked/zambrik.txt", "2\r\n").ok());
    ::chmod((scratch.path() + "/Locked").c_str(), 0755);
  });
  EXPECT_EQ(scratch.Read("Locked/a.txt"), "1\r\n");
  EXPECT_EQ(scratch.Read("Locked/zambrik.txt"), "2\r\n");
  EXPECT_EQ(scratch.Read("Locked/ZAMBRIK.TXT"), "old\r\n");
  EXPECT_EQ(scratch.Names(),
            (std::vector<std::string>{"Locked/", "Locked/ZAMBRIK.TXT",
                                      "Locked/a.txt", "Locked/zambrik.txt"}));
}

TEST_F(DosNamesThroughTheFileCode, FifoFoundByCaseIsWrittenInPlace) {
  const Scratch scratch({});
  ASSERT_EQ(::mkfifo((scratch.path() + "/PIPE").c_str(), 0644), 0);
  const int reader =
      ::open((scratch.path() + "/PIPE").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  PosixFiles files(scratch.path());
  ASSERT_TRUE(Replace(files, "pipe", "abc").ok());
  char buffer[8] = {};
  EXPECT_EQ(::read(reader, buffer, sizeof buffer), 3);
  ::close(reader);
  EXPECT_EQ(std::string(buffer), "abc");
  EXPECT_EQ(scratch.Names(), std::vector<std::string>{"PIPE"});
}

}  // namespace
}  // namespace zambrik
