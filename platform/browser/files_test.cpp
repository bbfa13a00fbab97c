#include "platform/browser/files.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/browser/page_testing.h"

namespace zambrik {
namespace {

using Stored = std::map<std::string, std::string>;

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
