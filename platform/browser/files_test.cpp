#include "platform/browser/files.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/browser/page_testing.h"

namespace zambrik {
namespace {

using Stored = std::map<std::string, std::string>;

// The page gets a file's name and its text for showing in UTF-8, and its
// bytes as they are, code page 437.
TEST(BrowserFilesTest, ThePageGetsNameAndTextInUtf8) {
  const struct {
    const char* name;
    std::string dos_name;
    std::string bytes;
    std::string page_name;  // UTF-8
    std::string text;       // UTF-8
  } cases[] = {
      {"ASCII", "ZAMBRIK.TXT", "3 + 4 = 7\r\n", "ZAMBRIK.TXT", "3 + 4 = 7\r\n"},
      {"the upper half",
       "\x9A"
       "BER\x84.TXT",
       "\x81\xE1 \xFB"
       "2\r\n",
       "\xC3\x9C"
       "BER\xC3\xA4.TXT",
       "\xC3\xBC\xC3\x9F \xE2\x88\x9A"
       "2\r\n"},
      {"box drawing and a block", "\xC9\xCD\xBB\xDB", "\xB0",
       "\xE2\x95\x94"
       "\xE2\x95\x90\xE2\x95\x97\xE2\x96\x88",
       "\xE2\x96\x91"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestPage page;
    page.MakeCurrent();
    BrowserFiles files;
    OutputFileId id = -1;
    ASSERT_EQ(files.Begin(c.dos_name, &id), FileError::kNone);
    ASSERT_EQ(files.Write(id, c.bytes), FileError::kNone);
    ASSERT_EQ(files.Commit(id), FileError::kNone);
    EXPECT_EQ(page.Files(), (Stored{{c.page_name, c.bytes}}));
    EXPECT_EQ(page.Texts(), (Stored{{c.page_name, c.text}}));
  }
}

// A name with a folder or a drive fails at the begin with 76, a page
// without storage with 75; the page's answer to a store is the commit's
// error, and the number is released either way. Nothing is stored then.
TEST(BrowserFilesTest, FailuresOfTheNameAndOfThePage) {
  const struct {
    const char* name;
    const char* dos_name;
    bool storage;
    PageStore answer;
    FileError begun;
    FileError committed;  // where begun
  } cases[] = {
      {"a folder", "LOGS\\ZAMBRIK.TXT", true, PageStore::kStored,
       FileError::kPathNotFound, FileError::kNone},
      {"a folder, written with '/'", "LOGS/ZAMBRIK.TXT", true,
       PageStore::kStored, FileError::kPathNotFound, FileError::kNone},
      {"a drive", "C:ZAMBRIK.TXT", true, PageStore::kStored,
       FileError::kPathNotFound, FileError::kNone},
      {"no storage", "ZAMBRIK.TXT", false, PageStore::kStored,
       FileError::kPathFileAccessError, FileError::kNone},
      {"the storage full", "ZAMBRIK.TXT", true, PageStore::kFull,
       FileError::kNone, FileError::kDiskFull},
      {"the storage gone meanwhile", "ZAMBRIK.TXT", true, PageStore::kNoStorage,
       FileError::kNone, FileError::kPathFileAccessError},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestPage page;
    page.MakeCurrent();
    page.SetStorage(c.storage);
    page.SetAnswer(c.answer);
    BrowserFiles files;
    OutputFileId id = -1;
    ASSERT_EQ(files.Begin(c.dos_name, &id), c.begun);
    if (c.begun == FileError::kNone) {
      ASSERT_EQ(files.Write(id, "3 + 4 = 7\r\n"), FileError::kNone);
      EXPECT_EQ(files.Commit(id), c.committed);
      EXPECT_EQ(files.Write(id, "late"), FileError::kPathFileAccessError);
    }
    EXPECT_EQ(page.Files(), Stored{});
  }
}

}  // namespace
}  // namespace zambrik
