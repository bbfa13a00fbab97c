#pragma once

// Output files on a POSIX file system, replaced whole or not at all: the new
// content goes to a fresh file in the same directory, which takes the old
// file's place by rename only once it is complete. Where the system can make
// a file with no name (Linux's O_TMPFILE), the fresh file gets its name only
// when it is complete, one system call before the rename, so that not even a
// SIGKILL leaves a stray file but in that window.
//
// Written in place instead, never replaced: a file that is not a regular
// file (a device, a FIFO); one whose directory takes no new file; one with
// other hard links, which a replacement would part from it; and one whose
// owner and group the run cannot give a fresh file, which a replacement
// would take from its owner. In place, the new bytes go over the old ones
// and the file is cut to their length only once they are all written, with
// signals held meanwhile: a failure before the first byte leaves the file as
// it was; one within the line leaves the new bytes written so far over the
// start of the old content, the rest of the old content after them.

#include <signal.h>
#include <sys/types.h>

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

  /// Sets what is called before a fresh file with a name is made, which an
  /// end of the run must remove: what must be in place first.
  void SetBeforeNaming(void (*before_naming)()) {
    before_naming_ = before_naming;
  }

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

  /// Where a file's new content goes.
  enum class Way : unsigned char {
    kFresh,     // a fresh file with a name of its own, renamed at the end
    kUnnamed,   // a fresh file with no name, named and renamed at the end
    kInPlace,   // over the old content, cut to length at the end
    kAsStream,  // a device or FIFO: the bytes go in as they come
  };

  struct Slot {
    int fd = -1;
    Way way = Way::kFresh;
    /// The bytes written in place so far, the length the file is cut to.
    off_t written = 0;
    /// Whether signals are held for an in-place write, and the mask to put
    /// back after it.
    bool holding = false;
    sigset_t unheld;
    // Fixed buffers, so AbandonAll needs no allocation; left uninitialised
    // until used, since clearing them would cost more than the whole run.
    // `fresh_path` holds the fresh file's name for as long as a file has it,
    // and is empty otherwise.
    char fresh_path[kPathCapacity];
    char target_path[kPathCapacity];
  };

  /// Makes the fresh file beside `target` in `slot`: with no name where the
  /// system can, else with a name of its own. The errno of a failure.
  int MakeFresh(Slot& slot, const std::string& target, mode_t mode);
  /// Gives the unnamed fresh file of `slot` a name beside its target. The
  /// errno of a failure.
  int NameUnnamed(Slot& slot);
  /// Ends the holding of signals for an in-place write.
  static void Unhold(Slot& slot);

  std::string Resolve(const std::string& path) const;
  Slot* Find(OutputFileId id);

  std::string root_;
  void (*before_naming_)() = nullptr;
  Slot slots_[kSlots];
};

}  // namespace zambrik
