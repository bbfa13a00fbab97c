// The output files of the Windows host against a real file system, in a
// fresh directory of the system's temporary folder: what is its own (the
// sharing of a file held open, devices, drives, its slots). What every host
// does to an output file is host_contract_test.cpp's.

#include "platform/windows/files.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "platform/windows/test_directory.h"

namespace zambrik {
namespace {

namespace fs = std::filesystem;

/// Files by name with their content; a directory as "name/" with none.
using Tree = std::map<std::string, std::string>;

constexpr FileError kNone = FileError::kNone;
constexpr FileError kTooManyFiles = FileError::kTooManyFiles;
constexpr FileError kPermissionDenied = FileError::kPermissionDenied;

class WindowsFilesTest : public FreshDirectoryTest {
 protected:
  /// The path of `name` in the directory, as the host is given it.
  std::u16string Path(const std::string& name) const {
    // wchar_t is 16 bits on Windows, so copying unit by unit into char16_t loses nothing and keeps
    // surrogate pairs together.
    const std::wstring wide = (directory_ / name).wstring();
    return std::u16string(wide.begin(), wide.end());
  }

  void MakeFile(const std::string& name, const std::string& content) const {
    // The temporary stream closes at the end of the statement, so the content is on disk and no
    // handle of the test is still open when Begin looks at the file. Binary mode keeps "\r\n" from
    // becoming "\r\r\n".
    std::ofstream(directory_ / name, std::ios::binary) << content;
  }

  /// Every entry of the directory.
  Tree Files() const {
    Tree files;
    for (const fs::directory_entry& entry :
         fs::directory_iterator(directory_)) {
      const std::string name = entry.path().filename().string();
      if (entry.is_directory()) {
        // The slash tells a directory from a file without content. Directories are not descended
        // into, so a test must read files in "logs" itself.
        files[name + "/"] = "";
        continue;
      }
      std::ifstream file(entry.path(), std::ios::binary);
      std::ostringstream content;
      // A file with no bytes, or one that cannot be opened, inserts nothing and so reads as "".
      content << file.rdbuf();
      files[name] = content.str();
    }
    return files;
  }

  /// Puts `content` out to `name` in one write and a commit; the first
  /// failure's error number, or kNone.
  FileError PutOut(WindowsFiles& files, const std::u16string& path,
                   const std::string& content) {
    OutputFileId id = -1;
    if (const FileError status = files.Begin(path, &id); status != kNone) {
      return status;
    }
    if (const FileError status = files.Write(id, content); status != kNone) {
      // Begin has succeeded and no commit will follow, so the id has to be given up here.
      files.Abandon(id);
      return status;
    }
    return files.Commit(id);
  }
};

// An end without a commit, the files' own end, drops the new content: the
// old file stays, and no stray one.
TEST_F(WindowsFilesTest, AnEndWithoutACommitLeavesTheOldFile) {
  MakeFile("zambrik.txt", "old\r\n");
  {
    WindowsFiles files;
    OutputFileId id = -1;
    ASSERT_EQ(files.Begin(Path("zambrik.txt"), &id), kNone);
    ASSERT_EQ(files.Write(id, "new\r\n"), kNone);
  }
  EXPECT_EQ(Files(), (Tree{{"zambrik.txt", "old\r\n"}}));
}

TEST_F(WindowsFilesTest, CodePageBytesGoOutAsTheyAre) {
  // The upper half of code page 437 as it is: nothing is encoded.
  const std::string bytes = "a\x84\x9A\xDB\xFFz";
  WindowsFiles files;
  ASSERT_EQ(PutOut(files, Path("bytes.txt"), bytes), kNone);
  EXPECT_EQ(Files()["bytes.txt"], bytes);
}

TEST_F(WindowsFilesTest, AFileHeldWithoutSharingIsDenied) {
  MakeFile("zambrik.txt", "old\r\n");
  const std::u16string path = Path("zambrik.txt");
  // Share mode 0 makes further opens fail while this handle lives, even within the same process.
  // That must give a different number from the read-only file's.
  HANDLE held = ::CreateFileW(reinterpret_cast<const wchar_t*>(path.c_str()),
                              GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  WindowsFiles files;
  OutputFileId id = -1;
  EXPECT_EQ(files.Begin(path, &id), kPermissionDenied);
  ::CloseHandle(held);
  // Read only once the handle is closed; before that Files could not open the file and would show
  // it as empty.
  EXPECT_EQ(Files(), (Tree{{"zambrik.txt", "old\r\n"}}));
}

// A log that another program holds open: its sharing decides. Sharing
// writes (a viewer, an editor), the replace is refused but the file takes
// the new content in place; sharing reads alone, nothing may write it, and
// the old content stays whole. No stray file either way.
TEST_F(WindowsFilesTest, ALogHeldOpenByAnotherIsWrittenWhereItsSharingLets) {
  const std::string old_content = "12 * 12 = 144\r\nan older line\r\n";
  const std::string new_content = "3 + 4 = 7\r\n";
  const struct {
    const char* name;
    DWORD access;
    DWORD sharing;
    FileError error;
    std::string content;     // afterwards
    std::string held_reads;  // through the holder's handle
  } cases[] = {
      {"a reader that shares reads and writes", GENERIC_READ,
       FILE_SHARE_READ | FILE_SHARE_WRITE, kNone, new_content, new_content},
      {"an editor that shares reads and writes", GENERIC_READ | GENERIC_WRITE,
       FILE_SHARE_READ | FILE_SHARE_WRITE, kNone, new_content, new_content},
      // The replace goes through: the holder keeps the old file.
      {"a reader that shares everything", GENERIC_READ,
       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, kNone,
       new_content, old_content},
      {"a reader that shares reads alone", GENERIC_READ, FILE_SHARE_READ,
       kPermissionDenied, old_content, old_content},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MakeFile("zambrik.txt", old_content);
    const std::u16string path = Path("zambrik.txt");
    HANDLE held = ::CreateFileW(reinterpret_cast<const wchar_t*>(path.c_str()),
                                c.access, c.sharing, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    WindowsFiles files;
    EXPECT_EQ(PutOut(files, path, new_content), c.error);
    // The holder reads what the file now holds.
    char buffer[64] = {};
    DWORD read = 0;
    ::SetFilePointer(held, 0, nullptr, FILE_BEGIN);
    EXPECT_TRUE(::ReadFile(held, buffer, sizeof buffer, &read, nullptr));
    EXPECT_EQ(std::string(buffer, read), c.held_reads);
    ::CloseHandle(held);
    EXPECT_EQ(Files(), (Tree{{"zambrik.txt", c.content}}));
    fs::remove(directory_ / "zambrik.txt");
  }
}

TEST_F(WindowsFilesTest, BothSeparatorsAndTheDrive) {
  fs::create_directory(directory_ / "logs");
  // The full path with its drive, "/" and "\" mixed.
  std::u16string path = Path("logs");
  path += u"/zambrik.txt";
  // Guards the index in the next check, which makes sure the path really starts with a drive, as
  // in "C:\".
  ASSERT_GE(path.size(), 3u);
  ASSERT_EQ(path[1], u':');
  WindowsFiles files;
  ASSERT_EQ(PutOut(files, path, "x\r\n"), kNone);
  std::ifstream file(directory_ / "logs" / "zambrik.txt", std::ios::binary);
  std::ostringstream content;
  content << file.rdbuf();
  EXPECT_EQ(content.str(), "x\r\n");
  EXPECT_EQ(fs::directory_iterator(directory_ / "logs")->path().filename(),
            "zambrik.txt")
      << "one file, no stray one";
}

TEST_F(WindowsFilesTest, ADeviceIsWrittenInPlace) {
  WindowsFiles files;
  // NUL swallows what it is given, so the status is all there is to check of the write.
  EXPECT_EQ(PutOut(files, u"NUL", "3 + 4 = 7\r\n"), kNone);
  EXPECT_EQ(Files(), Tree{});
}

TEST_F(WindowsFilesTest, TwoFilesAtOnceAndNoMore) {
  WindowsFiles files;
  OutputFileId first = -1;
  OutputFileId second = -1;
  OutputFileId third = -1;
  ASSERT_EQ(files.Begin(Path("a.txt"), &first), kNone);
  ASSERT_EQ(files.Begin(Path("b.txt"), &second), kNone);
  EXPECT_NE(first, second);
  // Both of the kSlots places are taken, so this fails whatever the path; the commit below frees
  // one while b.txt stays unfinished.
  EXPECT_EQ(files.Begin(Path("c.txt"), &third), kTooManyFiles);
  EXPECT_EQ(files.Commit(first), kNone);
  EXPECT_EQ(files.Begin(Path("c.txt"), &third), kNone);
  EXPECT_EQ(third, first) << "the committed one's place is free again";
}

}  // namespace
}  // namespace zambrik
