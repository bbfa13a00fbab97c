#pragma once

// Output files on a POSIX file system, replaced whole or not at all: the new
// content goes to a fresh file in the same directory, which takes the old
// file's place by rename only once it is complete. A file that is not a
// regular file (a device, a FIFO) is written in place, and so is one whose
// directory takes no new file.

#include <string>
#include <string_view>

#include "platform/host.h"

namespace zambrik {

class PosixFiles {
 public:
  /// Relative paths are taken below `root`, or the current directory when
  /// `root` is empty.
  explicit PosixFiles(std::string root = std::string());
  ~PosixFiles() { AbandonAll(); }
  PosixFiles(const PosixFiles&) = delete;
  PosixFiles& operator=(const PosixFiles&) = delete;

  FileStatus Begin(const std::string& path, OutputFileId* id);
  FileStatus Write(OutputFileId id, std::string_view bytes);
  FileStatus Commit(OutputFileId id);
  void Abandon(OutputFileId id);

  /// Abandons every unfinished file. Safe to call from a signal handler: it
  /// only closes descriptors and removes the fresh files.
  void AbandonAll();

 private:
  static constexpr int kSlots = 2;
  static constexpr std::size_t kPathCapacity = 4096;

  struct Slot {
    int fd = -1;
    bool in_place = false;
    bool truncated = false;
    // Fixed buffers, so AbandonAll needs no allocation; left uninitialised
    // until used, since clearing them would cost more than the whole run.
    char fresh_path[kPathCapacity];  // empty when written in place
    char target_path[kPathCapacity];
  };

  std::string Resolve(const std::string& path) const;
  Slot* Find(OutputFileId id);

  std::string root_;
  Slot slots_[kSlots];
};

}  // namespace zambrik
