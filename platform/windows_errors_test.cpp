/*
 * Checks the numbers given for Windows error codes against a table of expected ones. A single test
 * walks the table and asks for each code's number once per step, with opening and creating sharing
 * one expectation and writing out having its own. Expectations are ErrorCode values turned into
 * numbers by CodeValue, so the integers kept in the mapping are held against that enumeration and
 * not against a copy of themselves.
 */
#include "platform/windows_errors.h"

#include <gtest/gtest.h>

#include "errors/error_code.h"

namespace zambrik {
namespace {

using Step = WindowsFileStep;

struct Case {
  // Identifies the row in a failure message, since all rows run inside one test.
  const char* name;
  std::uint32_t error;
  ErrorCode open;   // while opening or creating
  ErrorCode write;  // while writing out
};

// The two expectations differ only for a full disk and for codes the mapping has no row for; in
// the other rows the step must change nothing.
constexpr Case kCases[] = {
    {"file not found", kErrorFileNotFound, ErrorCode::kPathNotFound,
     ErrorCode::kPathNotFound},
    {"path not found", kErrorPathNotFound, ErrorCode::kPathNotFound,
     ErrorCode::kPathNotFound},
    {"no such drive", kErrorInvalidDrive, ErrorCode::kPathNotFound,
     ErrorCode::kPathNotFound},
    {"no such network path", kErrorBadNetpath, ErrorCode::kPathNotFound,
     ErrorCode::kPathNotFound},
    {"a file where a directory should be", kErrorDirectory,
     ErrorCode::kPathNotFound, ErrorCode::kPathNotFound},
    {"access denied", kErrorAccessDenied, ErrorCode::kPathFileAccessError,
     ErrorCode::kPathFileAccessError},
    {"write-protected", kErrorWriteProtect, ErrorCode::kPathFileAccessError,
     ErrorCode::kPathFileAccessError},
    {"sharing violation", kErrorSharingViolation, ErrorCode::kPermissionDenied,
     ErrorCode::kPermissionDenied},
    {"lock violation", kErrorLockViolation, ErrorCode::kPermissionDenied,
     ErrorCode::kPermissionDenied},
    {"mapped into memory", kErrorUserMappedFile, ErrorCode::kPermissionDenied,
     ErrorCode::kPermissionDenied},
    {"too many open files", kErrorTooManyOpenFiles, ErrorCode::kTooManyFiles,
     ErrorCode::kTooManyFiles},
    // A full disk stops the writing out with 61, but the making of a file
    // with 67, as DOS said when no directory entry was left.
    {"disk full", kErrorDiskFull, ErrorCode::kTooManyFiles,
     ErrorCode::kDiskFull},
    {"handle disk full", kErrorHandleDiskFull, ErrorCode::kTooManyFiles,
     ErrorCode::kDiskFull},
    {"quota exceeded", kErrorDiskQuotaExceeded, ErrorCode::kTooManyFiles,
     ErrorCode::kDiskFull},
    {"invalid name", kErrorInvalidName, ErrorCode::kBadFileName,
     ErrorCode::kBadFileName},
    {"name too long", kErrorFilenameExcedRange, ErrorCode::kBadFileName,
     ErrorCode::kBadFileName},
    {"drive not ready", kErrorNotReady, ErrorCode::kDiskNotReady,
     ErrorCode::kDiskNotReady},
    {"write fault", kErrorWriteFault, ErrorCode::kDeviceIoError,
     ErrorCode::kDeviceIoError},
    {"device error", kErrorIoDevice, ErrorCode::kDeviceIoError,
     ErrorCode::kDeviceIoError},
    // Anything else: 67 on opening, 75 on writing out, as on POSIX.
    {"out of memory", kErrorNotEnoughMemory, ErrorCode::kTooManyFiles,
     ErrorCode::kPathFileAccessError},
    {"replacement not moved", kErrorUnableToMoveReplacement,
     ErrorCode::kTooManyFiles, ErrorCode::kPathFileAccessError},
    {"a code no table knows", 0xFFFF, ErrorCode::kTooManyFiles,
     ErrorCode::kPathFileAccessError},
};

TEST(WindowsErrors, EachCodeHasItsNumberInEachStep) {
  for (const Case& c : kCases) {
    // The trace lasts for one pass of the loop, so a failure names its own row only. The checks
    // are EXPECT, not ASSERT, so one run reports all the wrong rows.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(WindowsFileErrorNumber(c.error, Step::kOpen), CodeValue(c.open));
    // Creating must agree with opening: "disk full" expects 67 here and 61 in the write check
    // below.
    EXPECT_EQ(WindowsFileErrorNumber(c.error, Step::kCreate),
              CodeValue(c.open));
    EXPECT_EQ(WindowsFileErrorNumber(c.error, Step::kWrite),
              CodeValue(c.write));
  }
}

}  // namespace
}  // namespace zambrik
