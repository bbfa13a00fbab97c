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

/// Which step of putting out a file a failure happened in; the error number
/// depends on it.
enum class FileStep {
  kOpen,    // opening an existing file for writing
  kCreate,  // creating a file that did not exist
  kWrite,   // writing the bytes out and putting the file in place
};

/// The outcome of a file operation: 0, or the errno value of the failure and
/// the step it happened in. `short_write` marks a write that took fewer bytes
/// than asked without an errno.
struct FileStatus {
  int error = 0;
  FileStep step = FileStep::kOpen;
  bool short_write = false;

  bool ok() const { return error == 0 && !short_write; }
};

/// The program's error number for a failed file operation: the one table
/// from errno, at its step, to FileError. A short write is a full disk.
FileError FileErrorOf(const FileStatus& status);

/// Whether the DOS name `name` begins with a drive ("C:"), which names
/// nothing on a POSIX host.
bool HasDrivePrefix(std::string_view name);

/// The POSIX path of the DOS name `name` (code page 437): both "\" and "/"
/// separate directories, and the bytes are UTF-8. "SUB\\\x8E.TXT" ->
/// "SUB/Ä.TXT".
std::string PathOfDosName(std::string_view name);

class PosixFiles {
 public:
  /// Relative paths are taken below `root`, or the current directory when
  /// `root` is empty. Every path is found as DOS finds a name, whatever the
  /// case of its parts (FindDosPath).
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
