/*
 * Turns a Windows error code into one of the program's file error numbers, given the step that
 * failed. One pass over a constant table looks for the code's row, and the step matters only for a
 * full disk or a code without a row. No state is kept, and success has no number of its own, so
 * the result means something only after a failure.
 */
#include "platform/windows_errors.h"

namespace zambrik {
namespace {

// The program's file error numbers.
constexpr int kDeviceIoError = 57;
constexpr int kDiskFull = 61;
constexpr int kBadFileName = 64;
constexpr int kTooManyFiles = 67;
constexpr int kPermissionDenied = 70;
constexpr int kDiskNotReady = 71;
constexpr int kPathFileAccessError = 75;
constexpr int kPathNotFound = 76;

/// Stands for the number that depends on the step: 61 while writing out, 67
/// while creating or opening, as a full disk is on the POSIX host.
constexpr int kFull = -1;

struct Mapping {
  std::uint32_t error;
  int number;
};

// The search stops at the first row with the code, so a second row for the same code would have no
// effect.
constexpr Mapping kMappings[] = {
    {kErrorFileNotFound, kPathNotFound},
    {kErrorPathNotFound, kPathNotFound},
    {kErrorInvalidDrive, kPathNotFound},
    {kErrorBadNetpath, kPathNotFound},
    {kErrorBadNetName, kPathNotFound},
    {kErrorDirectory, kPathNotFound},
    {kErrorAccessDenied, kPathFileAccessError},
    {kErrorWriteProtect, kPathFileAccessError},
    {kErrorNetworkAccessDenied, kPathFileAccessError},
    {kErrorCantAccessFile, kPathFileAccessError},
    {kErrorSharingViolation, kPermissionDenied},
    {kErrorLockViolation, kPermissionDenied},
    {kErrorUserMappedFile, kPermissionDenied},
    {kErrorTooManyOpenFiles, kTooManyFiles},
    {kErrorDiskFull, kFull},
    {kErrorHandleDiskFull, kFull},
    {kErrorDiskQuotaExceeded, kFull},
    {kErrorInvalidName, kBadFileName},
    {kErrorBadPathname, kBadFileName},
    {kErrorFilenameExcedRange, kBadFileName},
    {kErrorBufferOverflow, kBadFileName},
    {kErrorNotReady, kDiskNotReady},
    {kErrorCrc, kDeviceIoError},
    {kErrorSeek, kDeviceIoError},
    {kErrorSectorNotFound, kDeviceIoError},
    {kErrorWriteFault, kDeviceIoError},
    {kErrorReadFault, kDeviceIoError},
    {kErrorGenFailure, kDeviceIoError},
    {kErrorIoDevice, kDeviceIoError},
};

}  // namespace

int WindowsFileErrorNumber(std::uint32_t error, WindowsFileStep step) {
  // Opening and creating are not told apart: whatever is not kWrite takes the other branch below.
  const bool writing = step == WindowsFileStep::kWrite;
  for (const Mapping& mapping : kMappings) {
    if (mapping.error != error) continue;
    if (mapping.number != kFull) return mapping.number;
    // kFull is replaced here and must not reach the caller.
    return writing ? kDiskFull : kTooManyFiles;
  }
  // A code without a row still yields a failure: 0xFFFF gives 75 while writing out and 67
  // otherwise.
  return writing ? kPathFileAccessError : kTooManyFiles;
}

}  // namespace zambrik
