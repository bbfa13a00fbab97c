#pragma once

#include <cstdint>

#include "platform/file_error.h"

namespace zambrik {

/// The code that travels with a failure: the high byte is the class, the low
/// byte the number. Class 0x00 holds the numbered errors 1 to 255. The codes
/// and their texts are one list, errors/error_codes.def; the file errors
/// take their numbers from platform/file_errors.def.
enum class ErrorCode : std::uint16_t {
  kNone = 0,
#define ZAMBRIK_ERROR_CODE(name, code, text) name = code,
#include "errors/error_codes.def"
};

/// Every code that a failure can carry (all but kNone), in the list's order.
constexpr ErrorCode kErrorCodes[] = {
#define ZAMBRIK_ERROR_CODE(name, code, text) ErrorCode::name,
#include "errors/error_codes.def"
};

// Every file error is an error code of the same number, with its text: a
// file error that errors/error_codes.def lacks does not compile.
#define ZAMBRIK_FILE_ERROR(name, number)                               \
  static_assert(static_cast<std::uint16_t>(ErrorCode::name) == number, \
                #name " is one number");
#include "platform/file_errors.def"

/// The code's number as an integer (the low byte for numbered errors).
constexpr std::uint16_t CodeValue(ErrorCode code) {
  return static_cast<std::uint16_t>(code);
}

}  // namespace zambrik
