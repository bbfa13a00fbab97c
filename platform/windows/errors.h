#pragma once

// Windows' error codes of a failed file call (GetLastError) turned into the
// program's file error numbers (FileError): the counterpart of the errno
// table of the POSIX host. ERROR_PATH_NOT_FOUND -> 76, ERROR_ACCESS_DENIED
// -> 75, ERROR_DISK_FULL -> 61 while writing out but 67 while creating or
// opening, a code the table does not name -> 67 while creating or opening,
// 75 while writing out. The table is kMappings in errors.cpp; the user reads
// it in doc/windows.md, which tests/windows_error_table_test.cpp compares
// with this code.
//
// Pure: the codes' values (winerror.h) are written out in error_codes.def,
// and the Windows build checks them against <windows.h>.

#include <cstdint>
#include <string_view>

#include "platform/file_error.h"

namespace zambrik {

/// The error codes the host names, with winerror.h's values.
#define ZAMBRIK_WINDOWS_ERROR(name, windows_name, value) \
  constexpr std::uint32_t name = value;
#include "platform/windows/error_codes.def"

/// A Windows error code with its name in winerror.h.
struct WindowsErrorCode {
  std::uint32_t value;
  std::string_view name;  // "ERROR_PATH_NOT_FOUND"
};

/// Every code the host names, in the order of their values.
constexpr WindowsErrorCode kWindowsErrorCodes[] = {
#define ZAMBRIK_WINDOWS_ERROR(name, windows_name, value) {value, #windows_name},
#include "platform/windows/error_codes.def"
};

/// The program's error number for Windows' `error` in `step`: 76 "Pfad
/// nicht gefunden" for ERROR_PATH_NOT_FOUND, 61 "Diskette/Festplatte voll"
/// for ERROR_DISK_FULL while writing out.
FileError FileErrorOf(std::uint32_t error, FileStep step);

}  // namespace zambrik
