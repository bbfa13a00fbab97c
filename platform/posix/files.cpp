#include "platform/posix/files.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/posix/dos_path.h"
#include "platform/posix/signals_held.h"
#include "platform/posix/utf8.h"
#include "platform/posix/write.h"

namespace zambrik {
namespace {

FileStatus Failure(FileStep step, int error = errno) {
  FileStatus status;
  status.error = error == 0 ? EIO : error;
  status.step = step;
  return status;
}

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

/// Where `path` leads when it is a symbolic link, through every link of a
/// chain; `path` itself when it is no link. For a link whose file does not
/// exist yet: opening it for writing would create that file.
std::string FollowLinks(std::string path) {
  // A longer chain fails stat with ELOOP and never comes here.
  constexpr int kMostLinks = 40;
  for (int hop = 0; hop < kMostLinks; ++hop) {
    char link[PATH_MAX];
    const ssize_t length = ::readlink(path.c_str(), link, sizeof link - 1);
    if (length <= 0) break;
    const std::string next(link, static_cast<std::size_t>(length));
    path = next[0] == '/' ? next : DirectoryOf(path) + "/" + next;
  }
  return path;
}

bool CopyPath(char (&to)[4096], std::string_view from) {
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

/// Whether an O_TMPFILE open failed because this system or file system has
/// no files without names.
bool NoUnnamedFiles(int error) {
  return error == EOPNOTSUPP || error == EISDIR || error == EINVAL ||
         error == ENOSYS;
}

/// Fills the X's that end `pattern` with letters and digits that differ from
/// call to call.
void FillRandomName(char* pattern) {
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static unsigned long long calls = 0;
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  unsigned long long seed =
      static_cast<unsigned long long>(now.tv_nsec) ^
      (static_cast<unsigned long long>(now.tv_sec) << 30) ^
      (static_cast<unsigned long long>(::getpid()) << 20) ^
      (++calls * 0x9E3779B97F4A7C15ULL);
  std::size_t end = std::strlen(pattern);
  while (end > 0 && pattern[end - 1] == 'X') {
    // One step of a 64-bit mixing function per letter.
    seed ^= seed >> 33;
    seed *= 0xFF51AFD7ED558CCDULL;
    seed ^= seed >> 33;
    pattern[--end] = kLetters[seed % (sizeof kLetters - 1)];
  }
}

mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

/// The error numbers of the errno values a file operation meets: opening or
/// creating, and writing out.
struct ErrnoError {
  int error;
  FileError opening;
  FileError writing;
};

constexpr ErrnoError kErrnoErrors[] = {
    {ENOENT, FileError::kPathNotFound, FileError::kPathNotFound},
    {ENOTDIR, FileError::kPathNotFound, FileError::kPathNotFound},
    {EACCES, FileError::kPathFileAccessError, FileError::kPathFileAccessError},
    {EPERM, FileError::kPathFileAccessError, FileError::kPathFileAccessError},
    {EROFS, FileError::kPathFileAccessError, FileError::kPathFileAccessError},
    {EISDIR, FileError::kPathFileAccessError, FileError::kPathFileAccessError},
    {EBUSY, FileError::kPermissionDenied, FileError::kPermissionDenied},
    {ETXTBSY, FileError::kPermissionDenied, FileError::kPermissionDenied},
    {EMFILE, FileError::kTooManyFiles, FileError::kTooManyFiles},
    {ENFILE, FileError::kTooManyFiles, FileError::kTooManyFiles},
    // A full disk while creating is a full directory.
    {ENOSPC, FileError::kTooManyFiles, FileError::kDiskFull},
    {EDQUOT, FileError::kTooManyFiles, FileError::kDiskFull},
    {ENAMETOOLONG, FileError::kBadFileName, FileError::kBadFileName},
    {EIO, FileError::kDeviceIoError, FileError::kDeviceIoError},
    // A device file with no device behind it, or a FIFO with no reader.
    {ENXIO, FileError::kDeviceUnavailable, FileError::kDeviceUnavailable},
    // Links that lead on and on lead to no file, as a missing directory.
    {ELOOP, FileError::kPathNotFound, FileError::kPathNotFound},
};

/// Any other errno.
constexpr ErrnoError kOtherErrno = {0, FileError::kTooManyFiles,
                                    FileError::kPathFileAccessError};

}  // namespace

FileError FileErrorOf(const FileStatus& status) {
  if (status.short_write) return FileError::kDiskFull;
  if (status.error == 0) return FileError::kNone;
  const bool writing = status.step == FileStep::kWrite;
  for (const ErrnoError& row : kErrnoErrors) {
    if (row.error == status.error) return writing ? row.writing : row.opening;
  }
  return writing ? kOtherErrno.writing : kOtherErrno.opening;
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

PosixFiles::PosixFiles(std::string root) : root_(std::move(root)) {
  for (Slot& slot : slots_) slot.fresh_path[0] = slot.target_path[0] = '\0';
}

std::string PosixFiles::Resolve(const std::string& path) const {
  // Each part as DOS would find it, whatever its case on the disk.
  return FindDosPath(root_, path);
}

PosixFiles::Slot* PosixFiles::Find(OutputFileId id) {
  if (id < 0 || id >= kSlots || slots_[id].fd < 0) return nullptr;
  return &slots_[id];
}

int PosixFiles::MakeFresh(Slot& slot, const std::string& target, mode_t mode) {
  const std::string directory = DirectoryOf(target);
  const std::string fresh = directory + "/.zambrik-XXXXXX";
  if (fresh.size() >= kPathCapacity || !CopyPath(slot.target_path, target))
    return ENAMETOOLONG;
#ifdef O_TMPFILE
  // A file with no name needs a way to give it one at the end: the
  // descriptor's entry in /proc, or linkat's AT_EMPTY_PATH, which only a
  // process with the right to find any file may use.
  if (::geteuid() == 0 || ::access("/proc/self/fd", X_OK) == 0) {
    const int fd = ::open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC,
                          mode & 0600);
    if (fd >= 0) {
      slot.fd = fd;
      slot.way = Way::kUnnamed;
      return 0;
    }
    if (!NoUnnamedFiles(errno)) return errno;
  }
#else
  (void)mode;
#endif
  if (before_naming_ != nullptr) before_naming_();
  // A signal between making the fresh file and noting its name would leave
  // the file behind: the handler removes only the files it knows. The name
  // is noted only with the file made, so that it never removes another's.
  const SignalsHeld held;
  char made[kPathCapacity];
  CopyPath(made, fresh);
  const int fd = ::mkostemp(made, O_CLOEXEC);
  if (fd < 0) return errno;
  CopyPath(slot.fresh_path, made);
  slot.fd = fd;
  slot.way = Way::kFresh;
  return 0;
}

int PosixFiles::NameUnnamed(Slot& slot) {
  const std::string directory = DirectoryOf(slot.target_path);
  char proc_path[64];
  std::snprintf(proc_path, sizeof proc_path, "/proc/self/fd/%d", slot.fd);
  // A name that another file took already is tried again with another.
  constexpr int kMostTries = 100;
  int error = EEXIST;
  for (int attempt = 0; attempt < kMostTries && error == EEXIST; ++attempt) {
    if (!CopyPath(slot.fresh_path, directory + "/.zambrik-XXXXXX"))
      return ENAMETOOLONG;
    FillRandomName(slot.fresh_path);
    // The name is noted before the file has it, so that an end of the run
    // right after the link still knows what to remove.
    error = ::linkat(AT_FDCWD, proc_path, AT_FDCWD, slot.fresh_path,
                     AT_SYMLINK_FOLLOW) == 0
                ? 0
                : errno;
    if (error == ENOENT) {
      // No /proc: the descriptor itself, where the process may.
      error =
          ::linkat(slot.fd, "", AT_FDCWD, slot.fresh_path, AT_EMPTY_PATH) == 0
              ? 0
              : errno;
    }
  }
  if (error != 0) slot.fresh_path[0] = '\0';
  return error;
}

void PosixFiles::Unhold(Slot& slot) {
  if (!slot.holding) return;
  slot.holding = false;
  ::sigprocmask(SIG_SETMASK, &slot.unheld, nullptr);
}

FileStatus PosixFiles::Begin(const std::string& path, OutputFileId* id) {
  int free_slot = 0;
  while (free_slot < kSlots && slots_[free_slot].fd >= 0) ++free_slot;
  if (free_slot == kSlots) return Failure(FileStep::kOpen, EMFILE);
  Slot& slot = slots_[free_slot];
  slot.written = 0;
  slot.holding = false;
  const std::string full = Resolve(path);

  // 1. Where the content goes: an existing file through its links, or a new
  //    one whose directory must exist.
  struct stat target_stat {};
  std::string target = full;
  const bool exists = ::stat(full.c_str(), &target_stat) == 0;
  int probe = -1;
  if (exists) {
    if (S_ISDIR(target_stat.st_mode)) return Failure(FileStep::kOpen, EISDIR);
    // Opening for writing fails where the file itself refuses it (read-only).
    probe = ::open(full.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (probe < 0) return Failure(FileStep::kOpen);
    if (!S_ISREG(target_stat.st_mode)) {
      // A device or FIFO takes the bytes in place.
      ::fcntl(probe, F_SETFL, ::fcntl(probe, F_GETFL) & ~O_NONBLOCK);
      slot.fd = probe;
      slot.way = Way::kAsStream;
      slot.fresh_path[0] = '\0';
      *id = free_slot;
      return FileStatus();
    }
    char resolved[PATH_MAX];
    if (::realpath(full.c_str(), resolved) == nullptr) {
      const int error = errno;
      ::close(probe);
      return Failure(FileStep::kOpen, error);
    }
    target = resolved;
  } else if (errno != ENOENT) {
    return Failure(FileStep::kOpen);
  } else {
    // A dangling link stays: the new file goes where it points.
    target = FollowLinks(full);
    struct stat directory_stat {};
    if (::stat(DirectoryOf(target).c_str(), &directory_stat) != 0) {
      return Failure(FileStep::kOpen);
    }
    if (!S_ISDIR(directory_stat.st_mode))
      return Failure(FileStep::kOpen, ENOTDIR);
  }
  const auto in_place = [&] {
    ::fcntl(probe, F_SETFL, ::fcntl(probe, F_GETFL) & ~O_NONBLOCK);
    slot.fd = probe;
    slot.way = Way::kInPlace;
    slot.fresh_path[0] = '\0';
    *id = free_slot;
    return FileStatus();
  };
  const auto failed = [&](int error) {
    if (probe >= 0) ::close(probe);
    return Failure(exists ? FileStep::kOpen : FileStep::kCreate, error);
  };
  // A file with other names keeps them: replaced, it would part from them.
  if (exists && target_stat.st_nlink > 1) return in_place();

  // 2. The fresh file beside it. The permissions of the file it replaces,
  //    without set-user-ID, set-group-ID and sticky bits, which were given to
  //    that file, not to whatever comes in its place; or those of a file made
  //    new.
  const mode_t mode = exists ? (target_stat.st_mode & 0777) : NewFileMode();
  const int made_error = MakeFresh(slot, target, mode);
  if (made_error != 0) {
    const bool refused =
        made_error == EACCES || made_error == EPERM || made_error == EROFS;
    // The directory takes no new file but the file itself may be written:
    // write it in place, as it always could be.
    if (exists && refused) return in_place();
    return failed(made_error);
  }
  // 3. Its owner and group, the old file's, where the run can give them; a
  //    file whose owner would lose it is written in place instead.
  if (exists && (target_stat.st_uid != ::geteuid() ||
                 target_stat.st_gid != ::getegid())) {
    if (::fchown(slot.fd, target_stat.st_uid, target_stat.st_gid) != 0) {
      const int error = errno;
      Abandon(free_slot);
      if (error == EPERM) return in_place();
      return failed(error);
    }
  }
  // One that cannot be given its permissions does not take the old file's
  // place.
  if (::fchmod(slot.fd, mode) != 0) {
    const int error = errno;
    Abandon(free_slot);
    return failed(error);
  }
  if (probe >= 0) ::close(probe);
  *id = free_slot;
  return FileStatus();
}

FileStatus PosixFiles::Write(OutputFileId id, std::string_view bytes) {
  Slot* slot = Find(id);
  if (slot == nullptr) return Failure(FileStep::kWrite, EBADF);
  if (slot->way == Way::kInPlace && !slot->holding) {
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

FileStatus PosixFiles::Commit(OutputFileId id) {
  Slot* slot = Find(id);
  if (slot == nullptr) return Failure(FileStep::kWrite, EBADF);
  FileStatus status;
  switch (slot->way) {
    case Way::kAsStream:
    case Way::kInPlace:
      if (slot->way == Way::kInPlace &&
          ::ftruncate(slot->fd, slot->written) != 0) {
        status = Failure(FileStep::kWrite);
      }
      if (::close(slot->fd) != 0 && status.ok())
        status = Failure(FileStep::kWrite);
      slot->fd = -1;
      Unhold(*slot);
      return status;
    case Way::kFresh:
    case Way::kUnnamed:
      break;
  }
  if (::fsync(slot->fd) != 0 && errno != EINVAL)
    status = Failure(FileStep::kWrite);
  // From here until the fresh file is gone by one way or the other, no
  // handler may run: it would find a name half dealt with.
  const SignalsHeld held;
  if (slot->way == Way::kUnnamed) {
    // Named, then at once in place: only a SIGKILL within those two calls
    // leaves the name behind. The descriptor is closed only after them; a
    // file without a name would go with it, and once the content is synced
    // a failing close tells nothing about it.
    if (status.ok()) {
      const int error = NameUnnamed(*slot);
      if (error != 0) status = Failure(FileStep::kWrite, error);
    }
    if (status.ok() && ::rename(slot->fresh_path, slot->target_path) != 0) {
      status = Failure(FileStep::kWrite);
    }
    ::close(slot->fd);
  } else {
    if (::close(slot->fd) != 0 && status.ok())
      status = Failure(FileStep::kWrite);
    if (status.ok() && ::rename(slot->fresh_path, slot->target_path) != 0) {
      status = Failure(FileStep::kWrite);
    }
  }
  slot->fd = -1;
  if (!status.ok() && slot->fresh_path[0] != '\0') ::unlink(slot->fresh_path);
  slot->fresh_path[0] = '\0';
  return status;
}

void PosixFiles::Abandon(OutputFileId id) {
  if (id < 0 || id >= kSlots) return;
  Slot& slot = slots_[id];
  if (slot.fd >= 0) ::close(slot.fd);
  slot.fd = -1;
  // A fresh file's name goes whether or not its descriptor is still open.
  if (slot.fresh_path[0] != '\0') ::unlink(slot.fresh_path);
  slot.fresh_path[0] = '\0';
  Unhold(slot);
}

void PosixFiles::AbandonAll() {
  for (int id = 0; id < kSlots; ++id) Abandon(id);
}

}  // namespace zambrik
