#include "platform/posix/errors.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace zambrik {
namespace {

TEST(FileErrorOfTest, ErrnoAtEachStep) {
  constexpr FileError k76 = FileError::kPathNotFound;
  constexpr FileError k75 = FileError::kPathFileAccessError;
  constexpr FileError k70 = FileError::kPermissionDenied;
  constexpr FileError k68 = FileError::kDeviceUnavailable;
  constexpr FileError k67 = FileError::kTooManyFiles;
  constexpr FileError k64 = FileError::kBadFileName;
  constexpr FileError k61 = FileError::kDiskFull;
  constexpr FileError k57 = FileError::kDeviceIoError;
  const struct {
    int error;
    const char* name;
    FileError open;
    FileError create;
    FileError write;
  } cases[] = {
      {ENOENT, "ENOENT", k76, k76, k76},
      {ENOTDIR, "ENOTDIR", k76, k76, k76},
      {EACCES, "EACCES", k75, k75, k75},
      {EPERM, "EPERM", k75, k75, k75},
      {EROFS, "EROFS", k75, k75, k75},
      {EISDIR, "EISDIR", k75, k75, k75},
      {EBUSY, "EBUSY", k70, k70, k70},
      {ETXTBSY, "ETXTBSY", k70, k70, k70},
      {EMFILE, "EMFILE", k67, k67, k67},
      {ENFILE, "ENFILE", k67, k67, k67},
      // A full disk while creating is a full directory; while writing out,
      // a full disk.
      {ENOSPC, "ENOSPC", k67, k67, k61},
      {EDQUOT, "EDQUOT", k67, k67, k61},
      {ENAMETOOLONG, "ENAMETOOLONG", k64, k64, k64},
      {EIO, "EIO", k57, k57, k57},
      // Anything else: 67 on opening, 75 on writing out.
      {EINVAL, "EINVAL", k67, k67, k75},
      {EEXIST, "EEXIST", k67, k67, k75},
      // Links without end lead nowhere, as a missing directory does; a
      // device that is not there, or a FIFO no one reads, is unavailable.
      {ELOOP, "ELOOP", k76, k76, k76},
      {ENXIO, "ENXIO", k68, k68, k68},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FileErrorOf(c.error, FileStep::kOpen), c.open);
    EXPECT_EQ(FileErrorOf(c.error, FileStep::kCreate), c.create);
    EXPECT_EQ(FileErrorOf(c.error, FileStep::kWrite), c.write);
  }
}

}  // namespace
}  // namespace zambrik
