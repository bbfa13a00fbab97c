#pragma once

// Writing to a POSIX descriptor.

#include <string_view>

namespace zambrik {

/// How WriteAll ended.
enum class WriteOutcome {
  kDone,          // every byte went out
  kFailed,        // a write failed; errno tells why
  kNothingTaken,  // a write took no byte and gave no error
};

/// Writes all of `bytes` to `fd`, going on after short writes and
/// interruptions. Async-signal-safe.
WriteOutcome WriteAll(int fd, std::string_view bytes);

}  // namespace zambrik
