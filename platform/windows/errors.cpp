/*
 * Looks a Windows error code up in a fixed table and returns the program's file error number.
 * FileErrorOf scans the rows from the top, and the first one with the code decides. The step
 * matters only for rows marked kFull and for codes without a row.
 */
#include "platform/windows/errors.h"

namespace zambrik {
namespace {

/// Stands for the number that depends on the step: 61 while writing out, 67
/// while creating or opening, as a full disk is on the POSIX host.
constexpr FileError kFull = FileError::kNone;

struct Mapping {
  std::uint32_t error;
  FileError number;
};

// A second row for the same code would never be reached. Codes whose number depends on the step
// need kFull here, as a row holds only one number.
constexpr Mapping kMappings[] = {
    {kErrorFileNotFound, FileError::kPathNotFound},
    {kErrorPathNotFound, FileError::kPathNotFound},
    {kErrorInvalidDrive, FileError::kPathNotFound},
    {kErrorBadNetpath, FileError::kPathNotFound},
    {kErrorBadNetName, FileError::kPathNotFound},
    {kErrorDirectory, FileError::kPathNotFound},
    {kErrorAccessDenied, FileError::kPathFileAccessError},
    {kErrorWriteProtect, FileError::kPathFileAccessError},
    {kErrorNetworkAccessDenied, FileError::kPathFileAccessError},
    {kErrorCantAccessFile, FileError::kPathFileAccessError},
    {kErrorSharingViolation, FileError::kPermissionDenied},
    {kErrorLockViolation, FileError::kPermissionDenied},
    {kErrorUserMappedFile, FileError::kPermissionDenied},
    {kErrorTooManyOpenFiles, FileError::kTooManyFiles},
    {kErrorDiskFull, kFull},
    {kErrorHandleDiskFull, kFull},
    {kErrorDiskQuotaExceeded, kFull},
    {kErrorInvalidName, FileError::kBadFileName},
    {kErrorBadPathname, FileError::kBadFileName},
    {kErrorFilenameExcedRange, FileError::kBadFileName},
    {kErrorBufferOverflow, FileError::kBadFileName},
    {kErrorNotReady, FileError::kDiskNotReady},
    {kErrorCrc, FileError::kDeviceIoError},
    {kErrorSeek, FileError::kDeviceIoError},
    {kErrorSectorNotFound, FileError::kDeviceIoError},
    {kErrorWriteFault, FileError::kDeviceIoError},
    {kErrorReadFault, FileError::kDeviceIoError},
    {kErrorGenFailure, FileError::kDeviceIoError},
    {kErrorIoDevice, FileError::kDeviceIoError},
};

}  // namespace

FileError FileErrorOf(std::uint32_t error, FileStep step) {
  const bool writing = step == FileStep::kWrite;
  for (const Mapping& mapping : kMappings) {
    if (mapping.error != error) continue;
    // kFull has the value of kNone, so it must be resolved here: returned as it is, a full disk
    // would look like success to the callers in files.cpp.
    if (mapping.number != kFull) return mapping.number;
    return writing ? FileError::kDiskFull : FileError::kTooManyFiles;
  }
  // Even error 0 ends in a failure number, so a failed call is never reported as kNone.
  return writing ? FileError::kPathFileAccessError : FileError::kTooManyFiles;
}

}  // namespace zambrik
