#include "platform/posix/errors.h"

#include <cerrno>

namespace zambrik {
namespace {

/// The error numbers of the errno values a file operation meets: opening or
/// creating, and writing out.
struct ErrnoError {
  int error;
  FileError opening;
  FileError writing;
};

constexpr ErrnoError kErrnoErrors[] = {
    {ENOENT, FileError::kPathNotFound, FileError::kPathNotFound},
    {ENOTDIR, FileError::kPathNotFound, FileError::kPathNotFound},
    {EACCES, FileError::kPathFileAccessError, FileError::kPathFileAccessError},
    {EPERM, FileError::kPathFileAccessError, FileError::kPathFileAccessError},
    {EROFS, FileError::kPathFileAccessError, FileError::kPathFileAccessError},
    {EISDIR, FileError::kPathFileAccessError, FileError::kPathFileAccessError},
    {EBUSY, FileError::kPermissionDenied, FileError::kPermissionDenied},
    {ETXTBSY, FileError::kPermissionDenied, FileError::kPermissionDenied},
    {EMFILE, FileError::kTooManyFiles, FileError::kTooManyFiles},
    {ENFILE, FileError::kTooManyFiles, FileError::kTooManyFiles},
    // A full disk while creating is a full directory.
    {ENOSPC, FileError::kTooManyFiles, FileError::kDiskFull},
    {EDQUOT, FileError::kTooManyFiles, FileError::kDiskFull},
    {ENAMETOOLONG, FileError::kBadFileName, FileError::kBadFileName},
    {EIO, FileError::kDeviceIoError, FileError::kDeviceIoError},
    // A device file with no device behind it, or a FIFO with no reader.
    {ENXIO, FileError::kDeviceUnavailable, FileError::kDeviceUnavailable},
    // Links that lead on and on lead to no file, as a missing directory.
    {ELOOP, FileError::kPathNotFound, FileError::kPathNotFound},
};

/// Any other errno.
constexpr ErrnoError kOtherErrno = {0, FileError::kTooManyFiles,
                                    FileError::kPathFileAccessError};

}  // namespace

FileError FileErrorOf(int error, FileStep step) {
  const bool writing = step == FileStep::kWrite;
  for (const ErrnoError& row : kErrnoErrors) {
    if (row.error == error) return writing ? row.writing : row.opening;
  }
  return writing ? kOtherErrno.writing : kOtherErrno.opening;
}

}  // namespace zambrik
