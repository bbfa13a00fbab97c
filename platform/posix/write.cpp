/*
 * Hands the view to write(2) again and again, cutting off what each call took, until it is empty
 * or a call gets nowhere.
 */
#include "platform/posix/write.h"

#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace zambrik {

WriteOutcome WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return WriteOutcome::kFailed;
    }
    // Trying again here could loop forever.
    if (written == 0) return WriteOutcome::kNothingTaken;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return WriteOutcome::kDone;
}

}  // namespace zambrik
