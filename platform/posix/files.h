#pragma once

// Output files on a POSIX file system, replaced whole or not at all: the new
// content goes to a fresh file in the same directory, which takes the old
// file's place by rename only once it is complete. Where the system can make
// a file with no name (Linux's O_TMPFILE), the fresh file gets its name only
// when it is complete, one system call before the rename, so that not even a
// SIGKILL leaves a stray file but in that window.
//
// The file's directory is opened once, and every later step is taken in it
// by descriptor: the file is opened by its name there without following a
// link, and what it is (its owner, mode, links, extended attributes and
// ACL) is read from the opened file, never from a second look-up of the
// name; the fresh file is made, named and renamed in that directory. A name
// that another user exchanges meanwhile can therefore lead the run to no
// other file. A link is followed only by the kernel's own open, with the
// kernel's protections, and the file it leads to is written in place.
//
// Every fresh file with a name is held open and locked (flock) for as long as
// its run writes it. A run that finds one of ours in its directory that
// nobody holds, left by a run that was killed, removes it first
// (fresh_names.h says how one is known).
//
// Written in place instead, never replaced: a file that is not a regular
// file (a device, a FIFO); one reached through a symbolic link; one whose
// directory takes no new file; one with other hard links, which a
// replacement would part from it; one whose owner and group, extended
// attributes or ACL the run cannot give a fresh file, which a replacement
// would take from it. In place, the new bytes go over the old ones and the
// file is cut to their length only once they are all written, with signals
// held meanwhile and the whole file locked (fcntl), so that runs writing it
// at once take turns: a failure before the first byte leaves the file as it was;
// one within the line leaves the new bytes written so far over the start of
// the old content, the rest of the old content after them.

#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <string_view>

#include "platform/host.h"
#include "platform/posix/fresh_names.h"

namespace zambrik {

/// The outcome of a file operation: 0, or the errno value of the failure and
/// the step it happened in. `short_write` marks a write that took fewer bytes
/// than asked without an errno.
struct FileStatus {
  int error = 0;
  FileStep step = FileStep::kOpen;
  bool short_write = false;

  bool ok() const { return error == 0 && !short_write; }
};

/// The program's error number for a file operation's outcome: kNone for
/// success, a full disk for a short write, else the errno table's number
/// (platform/posix/errors.h).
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
  /// What becomes of the signals once a file's new content is in.
  enum class AfterCommit {
    kGiveSignalsBack,
    /// A commit that put the new content in place holds every signal for
    /// the rest of the process's life: a run whose file is written ends as
    /// one that completed its work, whatever signal comes after. So does
    /// the abandoning of a file written in place once its first bytes went
    /// out: its old content is no longer whole.
    kHoldSignals,
  };

  /// Relative paths are taken below `root`, or the current directory when
  /// `root` is empty. Every path is found as DOS finds a name, whatever the
  /// case of its parts (FindDosPath).
  explicit PosixFiles(std::string root = std::string(),
                      AfterCommit after_commit = AfterCommit::kGiveSignalsBack);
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
  /// Room for a name in a directory, its end included.
  static constexpr std::size_t kNameCapacity = 256;

  /// Where a file's new content goes.
  enum class Placement : unsigned char {
    kFresh,     // a fresh file with a name of its own, renamed at the end
    kUnnamed,   // a fresh file with no name, named and renamed at the end
    kInPlace,   // over the old content, cut to length at the end
    kAsStream,  // a device or FIFO: the bytes go in as they come
  };

  struct Slot {
    int fd = -1;
    /// The file's directory, held open from the look-up of the name to
    /// the end; every step is taken in it.
    int directory = -1;
    /// A descriptor of the fresh file with a name that holds its lock,
    /// kept until the rename, after the file's own is closed.
    int lock = -1;
    Placement placement = Placement::kFresh;
    /// The bytes written in place so far, the length the file is cut to.
    off_t written = 0;
    /// Whether signals are held for an in-place write, and the mask to put
    /// back after it.
    bool holding = false;
    sigset_t unheld;
    // Fixed buffers, so AbandonAll needs no allocation; left uninitialised
    // until used, since clearing them would cost more than the whole run.
    // `fresh_name` holds the fresh file's name in the directory for as long
    // as the file has it, and is empty otherwise.
    char fresh_name[kFreshNameCapacity];
    char target_name[kNameCapacity];
  };

  /// What the name of a file to put out leads to in its directory.
  struct Old {
    bool exists = false;
    /// Opened through a symbolic link, by the kernel's lookup.
    bool through_link = false;
    /// The file opened for writing, while it is needed.
    int fd = -1;
    struct stat info {};
  };

  /// Opens the directory of `path` into `slot` and notes the file's name in
  /// it, as DOS finds the name.
  FileStatus OpenDirectory(Slot& slot, const std::string& path);
  /// Opens the file the name leads to, if there is one, without following
  /// a link of the program's own.
  FileStatus OpenOld(Slot& slot, Old* old);
  /// Makes the fresh file in the slot's directory, locked: with no name
  /// where the system can, else with a name of its own. The errno of a
  /// failure.
  int MakeFresh(Slot& slot, mode_t mode);
  /// Gives the fresh file the old file's owner, group, extended attributes
  /// and ACL, and `mode`. `*in_place` tells, with a failure, that the old
  /// file can still be written in place. The errno of a failure.
  int GiveAttributes(Slot& slot, const Old& old, mode_t mode, bool* in_place);
  /// Gives the fresh file of `slot`, made and locked under its first name,
  /// its name at work. The errno of a failure.
  static int RenameToFresh(Slot& slot);
  /// Gives the unnamed fresh file of `slot` a name beside its target. The
  /// errno of a failure.
  int NameUnnamed(Slot& slot);
  /// Puts `fd`, opened for writing, in `slot` to take the bytes in place.
  static void UseInPlace(Slot& slot, int fd, Placement placement);
  /// Ends the holding of signals for an in-place write.
  static void Unhold(Slot& slot);
  /// Closes the fresh file's descriptors and removes its name.
  static void DropFresh(Slot& slot);
  /// Closes all of the slot's descriptors and removes its fresh file's name.
  static void Release(Slot& slot);
  /// Cuts the file written in place to its new length and lets it go.
  FileStatus CommitInPlace(Slot& slot);

  Slot* Find(OutputFileId id);

  std::string root_;
  void (*before_naming_)() = nullptr;
  bool hold_after_commit_;
  Slot slots_[kSlots];
};

}  // namespace zambrik
