#pragma once

#include <cstdint>

namespace zambrik {

/// The code that travels with a failure: the high byte is the class, the low
/// byte the number. Class 0x00 holds the numbered errors 1 to 255.
enum class ErrorCode : std::uint16_t {
  kNone = 0,
  // Numbered errors.
  kSyntaxError = 2,
  kIllegalFunctionCall = 5,
  kOverflow = 6,
  kOutOfMemory = 7,
  kSubscriptOutOfRange = 9,
  kDuplicateDefinition = 10,
  kDivisionByZero = 11,
  kTypeMismatch = 13,
  kOutOfStringSpace = 14,
  kStringFormulaTooComplex = 16,
  kDeviceTimeout = 24,
  kDeviceFault = 25,
  kOutOfPaper = 27,
  kVariableRequired = 40,
  kInternalError = 51,
  kBadFileNameOrNumber = 52,
  kFileNotFound = 53,
  kBadFileMode = 54,
  kFileAlreadyOpen = 55,
  kDeviceIoError = 57,
  kFileAlreadyExists = 58,
  kBadRecordLength = 59,
  kDiskFull = 61,
  kInputPastEnd = 62,
  kBadRecordNumber = 63,
  kBadFileName = 64,
  kTooManyFiles = 67,
  kDeviceUnavailable = 68,
  kCommunicationBufferOverflow = 69,
  kPermissionDenied = 70,
  kDiskNotReady = 71,
  kDiskMediaError = 72,
  kAdvancedFeatureUnavailable = 73,
  kRenameAcrossDisks = 74,
  kPathFileAccessError = 75,
  kPathNotFound = 76,
  kCannotReport = 255,
  // Pieces of the report and prompts.
  kKeyPrompt = 0x8007,
  kIn = 0x8008,
  kOf = 0x8009,
  kLine = 0x800A,
  kModule = 0x800B,
  kAtAddress = 0x800C,
  kInterrupted = 0x800D,
  // Failures without a number, reported like numbered errors.
  kStringSpaceCorrupt = 0x9000,
  kExeFileError = 0x9005,
  kOutOfStackSpace = 0x9007,
  // The location has no line.
  kNoLineNumber = 0x9400,
  // Start-up failures: no position, no key prompt.
  kDosVersionTooOld = 0x9800,
  kRuntimeInitFailed = 0x9801,
  kStartupOutOfMemory = 0x9802,
  kDosMemoryArenaError = 0x9803,
  kFarHeapCorrupt = 0x9804,
};

/// The code's number as an integer (the low byte for numbered errors).
constexpr std::uint16_t CodeValue(ErrorCode code) {
  return static_cast<std::uint16_t>(code);
}

}  // namespace zambrik
