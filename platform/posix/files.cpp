#include "platform/posix/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#ifdef __linux__
#include <linux/fs.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#endif
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/posix/dos_path.h"
#include "platform/posix/errors.h"
#include "platform/posix/fresh_names.h"
#include "platform/posix/signals_held.h"
#include "platform/posix/write.h"
#include "platform/utf8.h"

namespace zambrik {
namespace {

FileStatus Failure(FileStep step, int error = errno) {
  FileStatus status;
  status.error = error == 0 ? EIO : error;
  status.step = step;
  return status;
}

bool CopyName(char (&to)[256], std::string_view from) {
  if (from.size() >= sizeof(to)) return false;
  std::memcpy(to, from.data(), from.size());
  to[from.size()] = '\0';
  return true;
}

/// Writes all of `bytes` to `fd`, going on after short writes. A file-size
/// limit is a failure of the write (EFBIG), not the end of the process: the
/// kernel's SIGXFSZ for it is held and then taken away unseen.
FileStatus WriteOut(int fd, std::string_view bytes) {
  sigset_t size_signal;
  sigset_t previous;
  ::sigemptyset(&size_signal);
  ::sigaddset(&size_signal, SIGXFSZ);
  ::sigprocmask(SIG_BLOCK, &size_signal, &previous);
  const WriteOutcome outcome = WriteAll(fd, bytes);
  const int error = errno;
  if (outcome == WriteOutcome::kFailed && error == EFBIG) {
    const timespec no_wait{0, 0};
    while (::sigtimedwait(&size_signal, nullptr, &no_wait) == SIGXFSZ) {
    }
  }
  ::sigprocmask(SIG_SETMASK, &previous, nullptr);
  switch (outcome) {
    case WriteOutcome::kDone:
      break;
    case WriteOutcome::kFailed:
      return Failure(FileStep::kWrite, error);
    case WriteOutcome::kNothingTaken: {
      FileStatus status;
      status.step = FileStep::kWrite;
      status.short_write = true;
      return status;
    }
  }
  return FileStatus();
}

/// Gives the file `to` those inode flags of the file `from` (chattr) that
/// any new file may be given, and takes from it those of them that `from`
/// lacks, such as one it took from its directory; its other flags stay.
/// Not the immutable and append-only flags: a file with either could not
/// be written, and opening it for writing has already failed. The errno of
/// a failure; none where the file system keeps no such flags.
int CopyInodeFlags(int from, int to) {
#if defined(__linux__) && defined(FS_IOC_GETFLAGS)
  constexpr int kCarried = FS_SECRM_FL | FS_UNRM_FL | FS_COMPR_FL | FS_SYNC_FL |
                           FS_NODUMP_FL | FS_NOATIME_FL | FS_NOCOW_FL;
  int wanted = 0;
  if (::ioctl(from, FS_IOC_GETFLAGS, &wanted) != 0) {
    return errno == ENOTTY || errno == EOPNOTSUPP || errno == EINVAL ||
                   errno == ENOSYS
               ? 0
               : errno;
  }
  int present = 0;
  if (::ioctl(to, FS_IOC_GETFLAGS, &present) != 0) return errno;
  const int flags = (present & ~kCarried) | (wanted & kCarried);
  if (flags == present) return 0;
  if (::ioctl(to, FS_IOC_SETFLAGS, &flags) != 0) return errno;
#else
  (void)from;
  (void)to;
#endif
  return 0;
}

/// Whether an O_TMPFILE open failed because this system or file system has
/// no files without names.
bool NoUnnamedFiles(int error) {
  return error == EOPNOTSUPP || error == EISDIR || error == EINVAL ||
         error == ENOSYS;
}

#ifdef __linux__
/// The names of the extended attributes of `fd`, each ended by a NUL, into
/// `names`: none where the file system keeps none. The errno of a failure.
int ListAttributes(int fd, std::string* names) {
  for (;;) {
    const ssize_t size = ::flistxattr(fd, nullptr, 0);
    if (size < 0) return errno == ENOTSUP || errno == EOPNOTSUPP ? 0 : errno;
    names->resize(static_cast<std::size_t>(size));
    if (size == 0) return 0;
    const ssize_t got = ::flistxattr(fd, names->data(), names->size());
    if (got >= 0) {
      names->resize(static_cast<std::size_t>(got));
      return 0;
    }
    // The list grew in between.
    if (errno != ERANGE) return errno;
  }
}

bool HasName(const std::string& names, const char* name) {
  for (std::size_t at = 0; at < names.size();) {
    const char* here = names.c_str() + at;
    if (std::strcmp(here, name) == 0) return true;
    at += std::strlen(here) + 1;
  }
  return false;
}

/// Gives the file `to` the extended attributes of the file `from`, its ACL
/// (system.posix_acl_access) among them, and takes from it those that
/// `from` lacks, such as an ACL it took from its directory's default ACL.
/// The errno of a failure.
int CopyAttributes(int from, int to) {
  std::string wanted;
  std::string present;
  if (const int error = ListAttributes(from, &wanted)) return error;
  if (const int error = ListAttributes(to, &present)) return error;
  for (std::size_t at = 0; at < present.size();) {
    const char* name = present.c_str() + at;
    at += std::strlen(name) + 1;
    if (!HasName(wanted, name) && ::fremovexattr(to, name) != 0 &&
        errno != ENODATA) {
      return errno;
    }
  }
  std::string value;
  for (std::size_t at = 0; at < wanted.size();) {
    const char* name = wanted.c_str() + at;
    at += std::strlen(name) + 1;
    ssize_t got = -1;
    for (;;) {
      const ssize_t size = ::fgetxattr(from, name, nullptr, 0);
      if (size < 0) return errno;
      value.resize(static_cast<std::size_t>(size));
      got = ::fgetxattr(from, name, value.data(), value.size());
      if (got >= 0 || errno != ERANGE) break;
    }
    if (got < 0) return errno;
    if (::fsetxattr(to, name, value.data(), static_cast<std::size_t>(got), 0) !=
        0) {
      return errno;
    }
  }
  return 0;
}
#else
/// Extended attributes have no one interface beyond Linux: none are kept.
int CopyAttributes(int, int) { return 0; }
#endif

/// Whether copying the extended attributes failed because the fresh file
/// cannot have them, so that the old file is better written in place.
bool AttributesCannotBeGiven(int error) {
  return error == EPERM || error == EACCES || error == ENOTSUP ||
         error == EOPNOTSUPP || error == ERANGE || error == E2BIG ||
         error == ENOSPC || error == EDQUOT || error == EINVAL;
}

/// Takes the write lock of the whole file `fd` for its open file
/// description, waiting for as long as another holds it: runs that write
/// one file in place take turns, each from its first byte to its cut. A
/// record lock, not flock: it is the same whatever name or link led to the
/// file, it needs no right on the directory, and a network file system
/// shares it with the other machines. Given back with the last descriptor.
/// Where the file system has no locks, the write goes on without.
void LockWholeFile(int fd) {
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  whole.l_start = 0;
  whole.l_len = 0;
#ifdef F_OFD_SETLKW
  int result;
  do {
    result = ::fcntl(fd, F_OFD_SETLKW, &whole);
  } while (result != 0 && errno == EINTR);
  if (result == 0 || errno != EINVAL) return;
#endif
  // A system without locks of open files: the process's own, which only
  // this descriptor of the file holds.
  while (::fcntl(fd, F_SETLKW, &whole) != 0 && errno == EINTR) {
  }
}

}  // namespace

FileError FileErrorOf(const FileStatus& status) {
  if (status.short_write) return FileError::kDiskFull;
  if (status.error == 0) return FileError::kNone;
  return FileErrorOf(status.error, status.step);
}

bool HasDrivePrefix(std::string_view name) {
  return name.size() >= 2 && name[1] == ':';
}

std::string PathOfDosName(std::string_view name) {
  std::string path = EncodeUtf8(name);
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return path;
}

PosixFiles::PosixFiles(std::string root, AfterCommit after_commit)
    : root_(std::move(root)),
      hold_after_commit_(after_commit == AfterCommit::kHoldSignals) {
  for (Slot& slot : slots_) slot.fresh_name[0] = slot.target_name[0] = '\0';
}

PosixFiles::Slot* PosixFiles::Find(OutputFileId id) {
  if (id < 0 || id >= kSlots || slots_[id].fd < 0) return nullptr;
  return &slots_[id];
}

FileStatus PosixFiles::OpenDirectory(Slot& slot, const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  std::string directory;
  if (slash == std::string::npos) {
    directory = root_.empty() ? "." : root_;
  } else if (slash == 0) {
    directory = "/";
  } else {
    // Each part as DOS would find it, whatever its case on the disk.
    directory = FindDosPath(root_, path.substr(0, slash));
  }
  const std::string name =
      slash == std::string::npos ? path : path.substr(slash + 1);
  int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
#ifdef O_PATH
  // A directory that may be searched and written but not listed still
  // takes the file.
  if (fd < 0 && errno == EACCES) {
    fd = ::open(directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  }
#endif
  if (fd < 0) return Failure(FileStep::kOpen);
  slot.directory = fd;
  if (name.empty()) return Failure(FileStep::kOpen, EISDIR);
  bool exists = false;
  if (!CopyName(slot.target_name, FindDosEntry(fd, name, &exists))) {
    return Failure(FileStep::kOpen, ENAMETOOLONG);
  }
  return FileStatus();
}

FileStatus PosixFiles::OpenOld(Slot& slot, Old* old) {
  // Opening for writing fails where the file itself refuses it (read-only).
  constexpr int kFlags = O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK;
  int fd = ::openat(slot.directory, slot.target_name, kFlags | O_NOFOLLOW);
  if (fd < 0 && (errno == ELOOP || errno == EMLINK)) {
    // A symbolic link: only the kernel's own lookup follows it, with its
    // protections, and what it opens is written in place.
    old->through_link = true;
    fd = ::openat(slot.directory, slot.target_name, kFlags);
    if (fd < 0 && errno == ENOENT) {
      // A dangling link: opening it for writing makes the file it names.
      fd = ::openat(slot.directory, slot.target_name, kFlags | O_CREAT, 0666);
      if (fd < 0) return Failure(FileStep::kCreate);
    }
  }
  if (fd < 0) {
    if (errno == ENOENT && !old->through_link) return FileStatus();
    return Failure(FileStep::kOpen);
  }
  old->fd = fd;
  old->exists = true;
  if (::fstat(fd, &old->info) != 0) return Failure(FileStep::kOpen);
  return FileStatus();
}

int PosixFiles::MakeFresh(Slot& slot, mode_t mode) {
#ifdef O_TMPFILE
  // A file with no name needs a way to give it one at the end: the
  // descriptor's entry in /proc, or linkat's AT_EMPTY_PATH, which only a
  // process with the right to find any file may use.
  if (::geteuid() == 0 || ::access("/proc/self/fd", X_OK) == 0) {
    const int fd =
        ::openat(slot.directory, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (fd >= 0) {
      // Locked before it has a name. A file system without locks has no
      // run that could take it away either.
      ::flock(fd, LOCK_EX | LOCK_NB);
      slot.fd = fd;
      slot.placement = Placement::kUnnamed;
      return 0;
    }
    if (!NoUnnamedFiles(errno)) return errno;
  }
#else
  (void)mode;
#endif
  if (before_naming_ != nullptr) before_naming_();
  // Made, locked, and only then named as a fresh file at work: no run ever
  // finds it under that name unlocked, and none waits for another.
  constexpr int kMostTries = 100;
  int error = EEXIST;
  for (int attempt = 0; attempt < kMostTries && error == EEXIST; ++attempt) {
    char made[kFreshNameCapacity];
    FillFreshName(made, true);
    // A signal between making the fresh file and noting its name would
    // leave the file behind: the handler removes only the files it knows.
    // The name is noted only with the file made, so that it never removes
    // another's.
    const SignalsHeld held;
    const int fd = ::openat(
        slot.directory, made,
        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, mode);
    if (fd < 0) {
      error = errno;
      continue;
    }
    std::memcpy(slot.fresh_name, made, sizeof made);
    slot.fd = fd;
    slot.placement = Placement::kFresh;
    ::flock(fd, LOCK_EX | LOCK_NB);
    // The lock goes with the last descriptor: this one keeps it until the
    // rename, after the file's own is closed.
    slot.lock = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    error = slot.lock < 0 ? errno : RenameToFresh(slot);
    // A name at work that another took, or a file that a clean-up took
    // before it was open: another file under another name.
    if (error == ENOENT) error = EEXIST;
    if (error == EEXIST) DropFresh(slot);
  }
  return error;
}

int PosixFiles::RenameToFresh(Slot& slot) {
  char at_work[kFreshNameCapacity];
  FreshNameAtWork(slot.fresh_name, at_work);
#if defined(SYS_renameat2) && defined(RENAME_NOREPLACE)
  if (::syscall(SYS_renameat2, slot.directory, slot.fresh_name, slot.directory,
                at_work, RENAME_NOREPLACE) == 0) {
    std::memcpy(slot.fresh_name, at_work, sizeof at_work);
    return 0;
  }
  if (errno != EINVAL && errno != ENOSYS) return errno;
#endif
  // Without a rename that keeps an existing name, a name that exists is
  // looked for first: sixteen random letters meet another's seldom enough.
  struct stat taken {};
  if (::fstatat(slot.directory, at_work, &taken, AT_SYMLINK_NOFOLLOW) == 0) {
    return EEXIST;
  }
  if (::renameat(slot.directory, slot.fresh_name, slot.directory, at_work) !=
      0) {
    return errno;
  }
  std::memcpy(slot.fresh_name, at_work, sizeof at_work);
  return 0;
}

int PosixFiles::GiveAttributes(Slot& slot, const Old& old, mode_t mode,
                               bool* in_place) {
  *in_place = false;
  if (old.exists) {
    // Its owner and group, the old file's, where the run can give them; a
    // file whose owner would lose it is written in place instead.
    if ((old.info.st_uid != ::geteuid() || old.info.st_gid != ::getegid()) &&
        ::fchown(slot.fd, old.info.st_uid, old.info.st_gid) != 0) {
      const int error = errno;
      *in_place = error == EPERM;
      return error;
    }
    // Its extended attributes and its ACL, which would otherwise go with
    // the old file, and none of the fresh file's own; then its inode flags.
    int error = CopyAttributes(old.fd, slot.fd);
    if (error == 0) error = CopyInodeFlags(old.fd, slot.fd);
    if (error != 0) {
      *in_place = AttributesCannotBeGiven(error);
      return error;
    }
  }
  // One that cannot be given its permissions does not take the old file's
  // place. After the ACL: the mode's group bits are the ACL's mask.
  if (old.exists && ::fchmod(slot.fd, mode) != 0) return errno;
  return 0;
}

int PosixFiles::NameUnnamed(Slot& slot) {
  char proc_path[64];
  std::snprintf(proc_path, sizeof proc_path, "/proc/self/fd/%d", slot.fd);
  // A name that another file took already is tried again with another.
  constexpr int kMostTries = 100;
  int error = EEXIST;
  for (int attempt = 0; attempt < kMostTries && error == EEXIST; ++attempt) {
    FillFreshName(slot.fresh_name, false);
    // The name is noted before the file has it, so that an end of the run
    // right after the link still knows what to remove.
    error = ::linkat(AT_FDCWD, proc_path, slot.directory, slot.fresh_name,
                     AT_SYMLINK_FOLLOW) == 0
                ? 0
                : errno;
    if (error == ENOENT) {
      // No /proc: the descriptor itself, where the process may.
      error = ::linkat(slot.fd, "", slot.directory, slot.fresh_name,
                       AT_EMPTY_PATH) == 0
                  ? 0
                  : errno;
    }
  }
  if (error != 0) slot.fresh_name[0] = '\0';
  return error;
}

void PosixFiles::UseInPlace(Slot& slot, int fd, Placement placement) {
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  slot.fd = fd;
  slot.placement = placement;
  if (placement == Placement::kInPlace) LockWholeFile(fd);
}

void PosixFiles::Unhold(Slot& slot) {
  if (!slot.holding) return;
  slot.holding = false;
  ::sigprocmask(SIG_SETMASK, &slot.unheld, nullptr);
}

void PosixFiles::DropFresh(Slot& slot) {
  // The name goes while the file is still locked, whether or not its
  // descriptor is still open.
  if (slot.fresh_name[0] != '\0' && slot.directory >= 0) {
    ::unlinkat(slot.directory, slot.fresh_name, 0);
  }
  slot.fresh_name[0] = '\0';
  if (slot.fd >= 0) ::close(slot.fd);
  slot.fd = -1;
  if (slot.lock >= 0) ::close(slot.lock);
  slot.lock = -1;
}

void PosixFiles::Release(Slot& slot) {
  DropFresh(slot);
  if (slot.directory >= 0) ::close(slot.directory);
  slot.directory = -1;
  Unhold(slot);
}

FileStatus PosixFiles::Begin(const std::string& path, OutputFileId* id) {
  int free_slot = 0;
  while (free_slot < kSlots && slots_[free_slot].fd >= 0) ++free_slot;
  if (free_slot == kSlots) return Failure(FileStep::kOpen, EMFILE);
  Slot& slot = slots_[free_slot];
  slot.written = 0;
  slot.holding = false;
  slot.fresh_name[0] = '\0';

  // 1. The directory, and what the name leads to in it.
  Old old;
  FileStatus status = OpenDirectory(slot, path);
  if (status.ok()) status = OpenOld(slot, &old);
  if (!status.ok()) {
    if (old.fd >= 0) ::close(old.fd);
    Release(slot);
    return status;
  }
  // 2. A device or FIFO takes the bytes as they come; a file reached
  //    through a link, or with other names that a replacement would part
  //    from it, takes them in place.
  if (old.exists && !S_ISREG(old.info.st_mode)) {
    UseInPlace(slot, old.fd, Placement::kAsStream);
    *id = free_slot;
    return FileStatus();
  }
  if (old.exists && (old.through_link || old.info.st_nlink > 1)) {
    UseInPlace(slot, old.fd, Placement::kInPlace);
    *id = free_slot;
    return FileStatus();
  }
  // 3. The fresh file beside it, once what killed runs left is gone. The
  //    permissions of the file it replaces, without set-user-ID,
  //    set-group-ID and sticky bits, which were given to that file, not to
  //    whatever comes in its place; or those of a file made new.
  RemoveStrays(slot.directory);
  const mode_t mode = old.exists ? (old.info.st_mode & 0777) : 0;
  bool in_place = false;
  // A file made new gets what any new file there gets: the mode the umask
  // leaves, or the directory's default ACL and its mask. One that replaces
  // another is made for its owner alone until it has the old one's rights.
  int error = MakeFresh(slot, old.exists ? 0600 : 0666);
  if (error != 0) {
    // The directory takes no new file but the file itself may be written:
    // write it in place, as it always could be.
    in_place = error == EACCES || error == EPERM || error == EROFS;
  } else {
    error = GiveAttributes(slot, old, mode, &in_place);
  }
  if (error == 0) {
    if (old.fd >= 0) ::close(old.fd);
    *id = free_slot;
    return FileStatus();
  }
  DropFresh(slot);
  if (old.exists && in_place) {
    UseInPlace(slot, old.fd, Placement::kInPlace);
    *id = free_slot;
    return FileStatus();
  }
  if (old.fd >= 0) ::close(old.fd);
  Release(slot);
  return Failure(old.exists ? FileStep::kOpen : FileStep::kCreate, error);
}

FileStatus PosixFiles::Write(OutputFileId id, std::string_view bytes) {
  Slot* slot = Find(id);
  if (slot == nullptr) return Failure(FileStep::kWrite, EBADF);
  if (slot->placement == Placement::kInPlace && !slot->holding) {
    // From the first byte over the old content until the cut, no signal may
    // end the run: it would leave the old content's end behind the new.
    sigset_t all;
    ::sigfillset(&all);
    ::sigprocmask(SIG_BLOCK, &all, &slot->unheld);
    slot->holding = true;
  }
  const FileStatus status = WriteOut(slot->fd, bytes);
  if (status.ok()) slot->written += static_cast<off_t>(bytes.size());
  return status;
}

FileStatus PosixFiles::CommitInPlace(Slot& slot) {
  FileStatus status;
  if (slot.placement == Placement::kInPlace &&
      ::ftruncate(slot.fd, slot.written) != 0) {
    status = Failure(FileStep::kWrite);
  }
  if (::close(slot.fd) != 0 && status.ok()) status = Failure(FileStep::kWrite);
  slot.fd = -1;
  // Once new bytes went over the old ones, the old content is no longer
  // whole, whether or not the cut and the close succeeded: no signal may end
  // the run as one that left the file as it was. It ends with the file's
  // error, or as one that completed its work.
  if ((status.ok() || slot.holding) && hold_after_commit_) {
    sigset_t all;
    ::sigfillset(&all);
    ::sigprocmask(SIG_BLOCK, &all, nullptr);
    slot.holding = false;
  }
  Release(slot);
  return status;
}

FileStatus PosixFiles::Commit(OutputFileId id) {
  Slot* slot = Find(id);
  if (slot == nullptr) return Failure(FileStep::kWrite, EBADF);
  if (slot->placement == Placement::kAsStream ||
      slot->placement == Placement::kInPlace) {
    return CommitInPlace(*slot);
  }
  FileStatus status;
  if (::fsync(slot->fd) != 0 && errno != EINVAL)
    status = Failure(FileStep::kWrite);
  // From here until the fresh file is gone by one way or the other, no
  // handler may run: it would find a name half dealt with.
  SignalsHeld held;
  if (slot->placement == Placement::kUnnamed) {
    // Named, then at once in place: only a SIGKILL within those two calls
    // leaves the name behind. The descriptor is closed only after them; a
    // file without a name would go with it, and once the content is synced
    // a failing close tells nothing about it.
    if (status.ok()) {
      const int error = NameUnnamed(*slot);
      if (error != 0) status = Failure(FileStep::kWrite, error);
    }
    if (status.ok() && ::renameat(slot->directory, slot->fresh_name,
                                  slot->directory, slot->target_name) != 0) {
      status = Failure(FileStep::kWrite);
    }
  } else {
    if (::close(slot->fd) != 0 && status.ok())
      status = Failure(FileStep::kWrite);
    slot->fd = -1;
    if (status.ok() && ::renameat(slot->directory, slot->fresh_name,
                                  slot->directory, slot->target_name) != 0) {
      status = Failure(FileStep::kWrite);
    }
  }
  // In place, the fresh file has no name of its own any more.
  if (status.ok()) slot->fresh_name[0] = '\0';
  Release(*slot);
  // The new content is in: no signal may end the run as one that failed.
  if (status.ok() && hold_after_commit_) held.KeepHeld();
  return status;
}

void PosixFiles::Abandon(OutputFileId id) {
  if (id < 0 || id >= kSlots) return;
  Slot& slot = slots_[id];
  // A file whose old content the new bytes began to overwrite is not as it
  // was: no signal may end the run as one that left it so.
  if (slot.holding && hold_after_commit_) slot.holding = false;
  Release(slot);
}

void PosixFiles::AbandonAll() {
  for (int id = 0; id < kSlots; ++id) Abandon(id);
}

}  // namespace zambrik
