#include "platform/posix/fresh_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#ifdef __linux__
#include <sys/vfs.h>
#endif
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace zambrik {
namespace {

constexpr char kPrefix[] = ".zambrik~";
constexpr std::size_t kPrefixLength = sizeof kPrefix - 1;
constexpr std::size_t kLetterCount = 16;
constexpr char kMadeSuffix[] = ".mak";
constexpr char kAtWorkSuffix[] = ".new";
constexpr std::size_t kSuffixLength = sizeof kAtWorkSuffix - 1;
constexpr std::size_t kNameLength =
    kPrefixLength + kLetterCount + kSuffixLength;
static_assert(kNameLength < kFreshNameCapacity, "room for the name");

/// A fresh file holds one line of a log; a larger file is none of ours.
constexpr off_t kMostFreshSize = 64 * 1024;

bool IsNameLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
         (c >= '0' && c <= '9');
}

#ifdef __linux__
/// Whether the file system of `directory` keeps its locks and its open
/// files in this kernel alone, shared by every view of it: a disk or memory
/// file system, not a network's or a user-space one's, whose files another
/// machine or another view may hold unseen.
bool LocksSharedByEveryView(int directory) {
  struct statfs about {};
  if (::fstatfs(directory, &about) != 0) return false;
  // The magic numbers are 32 bits wide, whatever the type that holds them.
  switch (static_cast<std::uint32_t>(about.f_type)) {
    case 0xEF53U:      // ext2, ext3, ext4
    case 0x58465342U:  // xfs
    case 0x9123683EU:  // btrfs
    case 0x01021994U:  // tmpfs
    case 0xF2F52010U:  // f2fs
    case 0x794C7630U:  // overlayfs, a container's root: one kernel's too
      return true;
    default:
      return false;
  }
}

/// Whether anyone holds a record lock on the open file `fd`.
bool RecordLocked(int fd) {
  struct flock probe {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
#ifdef F_OFD_GETLK
  if (::fcntl(fd, F_OFD_GETLK, &probe) == 0) return probe.l_type != F_UNLCK;
  probe.l_type = F_WRLCK;
  probe.l_pid = 0;
#endif
  return ::fcntl(fd, F_GETLK, &probe) != 0 || probe.l_type != F_UNLCK;
}

/// Whether the whole content of `fd`, `size` bytes, is a fresh file's
/// (IsFreshContent), read in small pieces.
bool HoldsFreshContent(int fd, off_t size) {
  char piece[512];
  off_t at = 0;
  char before = '\0';
  while (at < size) {
    const ssize_t got = ::pread(fd, piece, sizeof piece, at);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    for (ssize_t i = 0; i < got; ++i, ++at) {
      const char c = piece[i];
      const bool fits = c == '\0'   ? false
                        : c == '\r' ? at >= size - 2
                        : c == '\n' ? at == size - 1 && before == '\r'
                                    : true;
      if (!fits || (before == '\r' && c != '\n')) return false;
      before = c;
    }
  }
  return at == size;
}

/// Removes the file `name` of `directory` if it is a stray: a regular file
/// of `user`'s with one name and a fresh file's content of at most
/// `most_size` bytes, that nobody holds open or locked. The write lease proves that no other descriptor of the
/// file is open anywhere in this kernel; it is held only from the look to
/// the removal, and an open by another meanwhile waits for it to end (its
/// notice, SIGURG, is ignored unless someone takes it).
void RemoveIfStray(int directory, const char* name, uid_t user,
                   off_t most_size) {
  struct stat seen {};
  if (::fstatat(directory, name, &seen, AT_SYMLINK_NOFOLLOW) != 0 ||
      !S_ISREG(seen.st_mode) || seen.st_uid != user || seen.st_nlink != 1 ||
      seen.st_size > most_size) {
    return;
  }
  const int fd =
      ::openat(directory, name,
               O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return;
  struct stat opened {};
  if (::fstat(fd, &opened) == 0 && opened.st_dev == seen.st_dev &&
      opened.st_ino == seen.st_ino && opened.st_nlink == 1 &&
      ::flock(fd, LOCK_EX | LOCK_NB) == 0 && !RecordLocked(fd) &&
      ::fcntl(fd, F_SETSIG, SIGURG) == 0 &&
      ::fcntl(fd, F_SETLEASE, F_WRLCK) == 0) {
    struct stat again {};
    if (HoldsFreshContent(fd, opened.st_size) &&
        ::fstatat(directory, name, &again, AT_SYMLINK_NOFOLLOW) == 0 &&
        again.st_dev == opened.st_dev && again.st_ino == opened.st_ino) {
      ::unlinkat(directory, name, 0);
    }
    ::fcntl(fd, F_SETLEASE, F_UNLCK);
  }
  ::close(fd);
}
#endif

}  // namespace

void FillFreshName(char (&name)[kFreshNameCapacity], bool made) {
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
  std::memcpy(name, kPrefix, kPrefixLength);
  for (std::size_t i = 0; i < kLetterCount; ++i) {
    // One step of a 64-bit mixing function per letter.
    seed ^= seed >> 33;
    seed *= 0xFF51AFD7ED558CCDULL;
    seed ^= seed >> 33;
    name[kPrefixLength + i] = kLetters[seed % (sizeof kLetters - 1)];
  }
  std::memcpy(name + kPrefixLength + kLetterCount,
              made ? kMadeSuffix : kAtWorkSuffix, kSuffixLength + 1);
}

void FreshNameAtWork(const char (&made)[kFreshNameCapacity],
                     char (&at_work)[kFreshNameCapacity]) {
  std::memcpy(at_work, made, kPrefixLength + kLetterCount);
  std::memcpy(at_work + kPrefixLength + kLetterCount, kAtWorkSuffix,
              kSuffixLength + 1);
}

FreshName KindOfFreshName(std::string_view name) {
  if (name.size() != kNameLength || name.substr(0, kPrefixLength) != kPrefix) {
    return FreshName::kNone;
  }
  for (const char c : name.substr(kPrefixLength, kLetterCount)) {
    if (!IsNameLetter(c)) return FreshName::kNone;
  }
  const std::string_view suffix = name.substr(kPrefixLength + kLetterCount);
  return suffix == kAtWorkSuffix ? FreshName::kAtWork
         : suffix == kMadeSuffix ? FreshName::kMade
                                 : FreshName::kNone;
}

bool IsFreshContent(std::string_view content) {
  if (content.size() >= 2 && content.substr(content.size() - 2) == "\r\n") {
    content.remove_suffix(2);
  } else if (!content.empty() && content.back() == '\r') {
    // Cut off between the CR and the LF.
    content.remove_suffix(1);
  }
  return content.find_first_of(std::string_view("\0\r\n", 3)) ==
         std::string_view::npos;
}

bool LooksForStraysIn(int directory) {
#ifdef __linux__
  return LocksSharedByEveryView(directory);
#else
  // Without a way to prove that nobody holds a file open, nothing is taken.
  (void)directory;
  return false;
#endif
}

void RemoveStrays(int directory) {
#ifdef __linux__
  if (!LooksForStraysIn(directory)) return;
  const int listed =
      ::openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* listing = listed >= 0 ? ::fdopendir(listed) : nullptr;
  if (listing == nullptr) {
    if (listed >= 0) ::close(listed);
    return;
  }
  const uid_t user = ::geteuid();
  while (const dirent* entry = ::readdir(listing)) {
    const FreshName kind = KindOfFreshName(entry->d_name);
    if (kind != FreshName::kNone) {
      RemoveIfStray(directory, entry->d_name, user,
                    kind == FreshName::kMade ? 0 : kMostFreshSize);
    }
  }
  ::closedir(listing);
#else
  (void)directory;
#endif
}

}  // namespace zambrik
