#include "platform/posix/files.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/posix/dos_path.h"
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

bool CopyPath(char (&to)[4096], const std::string& from) {
  if (from.size() >= sizeof(to)) return false;
  std::memcpy(to, from.c_str(), from.size() + 1);
  return true;
}

/// Writes all of `bytes` to `fd`, going on after short writes.
FileStatus WriteOut(int fd, std::string_view bytes) {
  switch (WriteAll(fd, bytes)) {
    case WriteOutcome::kDone:
      break;
    case WriteOutcome::kFailed:
      return Failure(FileStep::kWrite);
    case WriteOutcome::kNothingTaken: {
      FileStatus status;
      status.step = FileStep::kWrite;
      status.short_write = true;
      return status;
    }
  }
  return FileStatus();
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

FileStatus PosixFiles::Begin(const std::string& path, OutputFileId* id) {
  int free_slot = 0;
  while (free_slot < kSlots && slots_[free_slot].fd >= 0) ++free_slot;
  if (free_slot == kSlots) return Failure(FileStep::kOpen, EMFILE);
  Slot& slot = slots_[free_slot];
  const std::string full = Resolve(path);

  // 1. Where the content goes: an existing file through its links, or a new
  //    one whose directory must exist.
  struct stat target_stat {};
  std::string target = full;
  const bool exists = ::stat(full.c_str(), &target_stat) == 0;
  if (exists) {
    if (S_ISDIR(target_stat.st_mode)) return Failure(FileStep::kOpen, EISDIR);
    // Opening for writing fails where the file itself refuses it (read-only).
    const int probe =
        ::open(full.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (probe < 0) return Failure(FileStep::kOpen);
    if (!S_ISREG(target_stat.st_mode)) {
      // A device or FIFO takes the bytes in place.
      ::fcntl(probe, F_SETFL, ::fcntl(probe, F_GETFL) & ~O_NONBLOCK);
      slot.fd = probe;
      slot.in_place = true;
      slot.truncated = true;
      slot.fresh_path[0] = '\0';
      *id = free_slot;
      return FileStatus();
    }
    ::close(probe);
    char resolved[PATH_MAX];
    if (::realpath(full.c_str(), resolved) == nullptr)
      return Failure(FileStep::kOpen);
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

  // 2. The fresh file beside it.
  std::string fresh = DirectoryOf(target) + "/.zambrik-XXXXXX";
  if (!CopyPath(slot.fresh_path, fresh) ||
      !CopyPath(slot.target_path, target)) {
    return Failure(FileStep::kOpen, ENAMETOOLONG);
  }
  // A signal between making the fresh file and noting its descriptor would
  // leave the file behind: the handler removes only the files it knows.
  sigset_t all;
  sigset_t previous;
  ::sigfillset(&all);
  ::sigprocmask(SIG_BLOCK, &all, &previous);
  const int fd = ::mkostemp(slot.fresh_path, O_CLOEXEC);
  const int made_error = errno;
  if (fd >= 0) {
    slot.fd = fd;
    slot.in_place = false;
  }
  ::sigprocmask(SIG_SETMASK, &previous, nullptr);
  if (fd < 0) {
    const int error = made_error;
    slot.fresh_path[0] = '\0';
    const bool refused = error == EACCES || error == EPERM || error == EROFS;
    if (!exists || !refused) {
      return Failure(exists ? FileStep::kOpen : FileStep::kCreate, error);
    }
    // The directory takes no new file but the file itself may be written:
    // write it in place, as it always could be.
    const int in_place =
        ::open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (in_place < 0) return Failure(FileStep::kOpen);
    slot.fd = in_place;
    slot.in_place = true;
    slot.truncated = false;
    *id = free_slot;
    return FileStatus();
  }
  // The file that takes the old one's place has its permissions, or those of
  // a file made new; one that cannot be given them does not take its place.
  if (::fchmod(fd, exists ? (target_stat.st_mode & 07777) : NewFileMode()) !=
      0) {
    const int error = errno;
    Abandon(free_slot);
    return Failure(exists ? FileStep::kOpen : FileStep::kCreate, error);
  }
  *id = free_slot;
  return FileStatus();
}

FileStatus PosixFiles::Write(OutputFileId id, std::string_view bytes) {
  Slot* slot = Find(id);
  if (slot == nullptr) return Failure(FileStep::kWrite, EBADF);
  if (slot->in_place && !slot->truncated) {
    // The old content goes at the first write-out.
    if (::ftruncate(slot->fd, 0) != 0) return Failure(FileStep::kWrite);
    slot->truncated = true;
  }
  return WriteOut(slot->fd, bytes);
}

FileStatus PosixFiles::Commit(OutputFileId id) {
  Slot* slot = Find(id);
  if (slot == nullptr) return Failure(FileStep::kWrite, EBADF);
  FileStatus status;
  if (slot->in_place) {
    if (!slot->truncated && ::ftruncate(slot->fd, 0) != 0)
      status = Failure(FileStep::kWrite);
    if (::close(slot->fd) != 0 && status.ok())
      status = Failure(FileStep::kWrite);
    slot->fd = -1;
    return status;
  }
  if (::fsync(slot->fd) != 0 && errno != EINVAL)
    status = Failure(FileStep::kWrite);
  if (::close(slot->fd) != 0 && status.ok()) status = Failure(FileStep::kWrite);
  slot->fd = -1;
  if (status.ok() && ::rename(slot->fresh_path, slot->target_path) != 0) {
    status = Failure(FileStep::kWrite);
  }
  if (!status.ok()) ::unlink(slot->fresh_path);
  slot->fresh_path[0] = '\0';
  return status;
}

void PosixFiles::Abandon(OutputFileId id) {
  Slot* slot = Find(id);
  if (slot == nullptr) return;
  ::close(slot->fd);
  slot->fd = -1;
  if (!slot->in_place && slot->fresh_path[0] != '\0')
    ::unlink(slot->fresh_path);
  slot->fresh_path[0] = '\0';
}

void PosixFiles::AbandonAll() {
  for (int id = 0; id < kSlots; ++id) Abandon(id);
}

}  // namespace zambrik
