#pragma once

// How a file operation fails, in the program's terms: each host maps its
// system's errors, at the step they happened in, to these numbers in one
// table.

#include <cstdint>

namespace zambrik {

/// The failure of a file operation, as the program's error number: the
/// list is platform/file_errors.def, from which ErrorCode
/// (errors/error_code.h) takes the same numbers, so the file service passes
/// them on unchanged.
enum class FileError : std::uint8_t {
  kNone = 0,
#define ZAMBRIK_FILE_ERROR(name, number) name = number,
#include "platform/file_errors.def"
};

/// The error number of `error` (0 for kNone).
constexpr std::uint16_t FileErrorNumber(FileError error) {
  return static_cast<std::uint16_t>(error);
}

/// Which step of putting out a file a failure happened in; the error number
/// depends on it.
enum class FileStep {
  kOpen,    // opening an existing file, or making the new one beside it
  kCreate,  // creating a file that did not exist
  kWrite,   // writing the bytes out and putting the file in place
};

}  // namespace zambrik
