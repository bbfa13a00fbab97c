#include "platform/browser/errors.h"

#include <gtest/gtest.h>

namespace zambrik {
namespace {

TEST(PageFileErrorTest, EachAnswerOfThePage) {
  const struct {
    const char* name;
    PageStore stored;
    FileError error;
  } cases[] = {
      {"stored", PageStore::kStored, FileError::kNone},
      // No room in the page's storage: the old contents stay whole, as the
      // log file's do on a full disk.
      {"full", PageStore::kFull, FileError::kDiskFull},
      {"no storage", PageStore::kNoStorage, FileError::kPathFileAccessError},
      // A number the page never gives stores nothing.
      {"unknown", static_cast<PageStore>(3), FileError::kPathFileAccessError},
      {"negative", static_cast<PageStore>(-1), FileError::kPathFileAccessError},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FileErrorOf(c.stored), c.error);
  }
}

}  // namespace
}  // namespace zambrik
