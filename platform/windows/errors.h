#pragma once

// Windows' error codes of a failed file call (GetLastError) turned into the
// program's file error numbers (FileError): the counterpart of the errno
// table of the POSIX host.
//
//   ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_INVALID_DRIVE,
//   ERROR_BAD_NETPATH, ERROR_BAD_NET_NAME, ERROR_DIRECTORY           76
//   ERROR_ACCESS_DENIED, ERROR_WRITE_PROTECT, ERROR_NETWORK_ACCESS_DENIED,
//   ERROR_CANT_ACCESS_FILE                                           75
//   ERROR_SHARING_VIOLATION, ERROR_LOCK_VIOLATION,
//   ERROR_USER_MAPPED_FILE                                           70
//   ERROR_TOO_MANY_OPEN_FILES                                        67
//   ERROR_DISK_FULL, ERROR_HANDLE_DISK_FULL, ERROR_DISK_QUOTA_EXCEEDED:
//     61 while writing out, 67 while creating or opening
//   ERROR_INVALID_NAME, ERROR_BAD_PATHNAME, ERROR_FILENAME_EXCED_RANGE,
//   ERROR_BUFFER_OVERFLOW                                            64
//   ERROR_NOT_READY                                                  71
//   ERROR_CRC, ERROR_SEEK, ERROR_SECTOR_NOT_FOUND, ERROR_WRITE_FAULT,
//   ERROR_READ_FAULT, ERROR_GEN_FAILURE, ERROR_IO_DEVICE             57
//   anything else: 67 while creating or opening, 75 while writing out
//
// Pure: the codes' values (winerror.h) are written out below, and the
// Windows build checks them against <windows.h>.

#include <cstdint>

#include "platform/host.h"

namespace zambrik {

/// The error codes the table names, with winerror.h's values.
constexpr std::uint32_t kErrorFileNotFound = 2;
constexpr std::uint32_t kErrorPathNotFound = 3;
constexpr std::uint32_t kErrorTooManyOpenFiles = 4;
constexpr std::uint32_t kErrorAccessDenied = 5;
constexpr std::uint32_t kErrorNotEnoughMemory = 8;
constexpr std::uint32_t kErrorInvalidDrive = 15;
constexpr std::uint32_t kErrorWriteProtect = 19;
constexpr std::uint32_t kErrorNotReady = 21;
constexpr std::uint32_t kErrorCrc = 23;
constexpr std::uint32_t kErrorSeek = 25;
constexpr std::uint32_t kErrorSectorNotFound = 27;
constexpr std::uint32_t kErrorWriteFault = 29;
constexpr std::uint32_t kErrorReadFault = 30;
constexpr std::uint32_t kErrorGenFailure = 31;
constexpr std::uint32_t kErrorSharingViolation = 32;
constexpr std::uint32_t kErrorLockViolation = 33;
constexpr std::uint32_t kErrorHandleDiskFull = 39;
constexpr std::uint32_t kErrorBadNetpath = 53;
constexpr std::uint32_t kErrorNetworkAccessDenied = 65;
constexpr std::uint32_t kErrorBadNetName = 67;
constexpr std::uint32_t kErrorFileExists = 80;
constexpr std::uint32_t kErrorBufferOverflow = 111;
constexpr std::uint32_t kErrorDiskFull = 112;
constexpr std::uint32_t kErrorInvalidName = 123;
constexpr std::uint32_t kErrorBadPathname = 161;
constexpr std::uint32_t kErrorAlreadyExists = 183;
constexpr std::uint32_t kErrorFilenameExcedRange = 206;
constexpr std::uint32_t kErrorDirectory = 267;
constexpr std::uint32_t kErrorIoDevice = 1117;
constexpr std::uint32_t kErrorUnableToMoveReplacement = 1176;
constexpr std::uint32_t kErrorUserMappedFile = 1224;
constexpr std::uint32_t kErrorDiskQuotaExceeded = 1295;
constexpr std::uint32_t kErrorCantAccessFile = 1920;

/// The step of putting out an output file that a Windows call failed in.
enum class WindowsFileStep {
  kOpen,    // opening an existing file, or making the new one beside it
  kCreate,  // creating a file that did not exist
  kWrite,   // writing the bytes out and putting the file in place
};

/// The program's error number for Windows' `error` in `step`: 76 "Pfad
/// nicht gefunden" for ERROR_PATH_NOT_FOUND, 61 "Diskette/Festplatte voll"
/// for ERROR_DISK_FULL while writing out.
FileError WindowsFileError(std::uint32_t error, WindowsFileStep step);

}  // namespace zambrik
