#include "platform/windows/errors.h"

#include <gtest/gtest.h>

namespace zambrik {
namespace {

// The numbers with their messages: 57 "Geräte-E/A-Fehler", 61
// "Diskette/Festplatte voll", 64 "Unzulässiger Dateiname", 67 "Zu viele
// Dateien", 70 "Zugriff nicht gestattet", 71 "Diskette nicht bereit", 75
// "Pfad-/Datei-Zugriffsfehler", 76 "Pfad nicht gefunden".
constexpr FileError kDeviceIoError = FileError::kDeviceIoError;
constexpr FileError kDiskFull = FileError::kDiskFull;
constexpr FileError kBadFileName = FileError::kBadFileName;
constexpr FileError kTooManyFiles = FileError::kTooManyFiles;
constexpr FileError kPermissionDenied = FileError::kPermissionDenied;
constexpr FileError kDiskNotReady = FileError::kDiskNotReady;
constexpr FileError kPathFileAccessError = FileError::kPathFileAccessError;
constexpr FileError kPathNotFound = FileError::kPathNotFound;

using Step = FileStep;

struct Case {
  const char* name;
  std::uint32_t error;
  FileError open;   // while opening or creating
  FileError write;  // while writing out
};

constexpr Case kCases[] = {
    {"file not found", kErrorFileNotFound, kPathNotFound, kPathNotFound},
    {"path not found", kErrorPathNotFound, kPathNotFound, kPathNotFound},
    {"no such drive", kErrorInvalidDrive, kPathNotFound, kPathNotFound},
    {"no such network path", kErrorBadNetpath, kPathNotFound, kPathNotFound},
    {"a file where a directory should be", kErrorDirectory, kPathNotFound,
     kPathNotFound},
    {"access denied", kErrorAccessDenied, kPathFileAccessError,
     kPathFileAccessError},
    {"write-protected", kErrorWriteProtect, kPathFileAccessError,
     kPathFileAccessError},
    {"sharing violation", kErrorSharingViolation, kPermissionDenied,
     kPermissionDenied},
    {"lock violation", kErrorLockViolation, kPermissionDenied,
     kPermissionDenied},
    {"mapped into memory", kErrorUserMappedFile, kPermissionDenied,
     kPermissionDenied},
    {"too many open files", kErrorTooManyOpenFiles, kTooManyFiles,
     kTooManyFiles},
    // A full disk stops the writing out with 61, but the making of a file
    // with 67, as DOS said when no directory entry was left.
    {"disk full", kErrorDiskFull, kTooManyFiles, kDiskFull},
    {"handle disk full", kErrorHandleDiskFull, kTooManyFiles, kDiskFull},
    {"quota exceeded", kErrorDiskQuotaExceeded, kTooManyFiles, kDiskFull},
    {"invalid name", kErrorInvalidName, kBadFileName, kBadFileName},
    {"name too long", kErrorFilenameExcedRange, kBadFileName, kBadFileName},
    {"drive not ready", kErrorNotReady, kDiskNotReady, kDiskNotReady},
    {"write fault", kErrorWriteFault, kDeviceIoError, kDeviceIoError},
    {"device error", kErrorIoDevice, kDeviceIoError, kDeviceIoError},
    // Anything else: 67 on opening, 75 on writing out, as on POSIX.
    {"out of memory", kErrorNotEnoughMemory, kTooManyFiles,
     kPathFileAccessError},
    {"replacement not moved", kErrorUnableToMoveReplacement, kTooManyFiles,
     kPathFileAccessError},
    {"a code no table knows", 0xFFFF, kTooManyFiles, kPathFileAccessError},
};

TEST(WindowsErrors, EachCodeHasItsNumberInEachStep) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FileErrorOf(c.error, Step::kOpen), c.open);
    EXPECT_EQ(FileErrorOf(c.error, Step::kCreate), c.open);
    EXPECT_EQ(FileErrorOf(c.error, Step::kWrite), c.write);
  }
}

}  // namespace
}  // namespace zambrik
