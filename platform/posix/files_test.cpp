#include "platform/posix/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/posix/child_process_testing.h"
#include "platform/posix/fresh_names.h"

#ifdef __linux__
#include <linux/filter.h>
#include <linux/fs.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#endif

namespace zambrik {
namespace {

/// A fresh directory, removed with everything in it at the end.
class ScratchDirectory {
 public:
  ScratchDirectory() {
    std::string pattern = "/tmp/zambrik-files-XXXXXX";
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~ScratchDirectory() {
    if (path_.empty()) return;
    // Directories a test left read-only must take the removals first.
    ::nftw(
        path_.c_str(),
        [](const char* path, const struct stat* info, int kind, struct FTW*) {
          if (kind == FTW_D) ::chmod(path, (info->st_mode & 07777) | 0700);
          return 0;
        },
        16, FTW_PHYS);
    ::nftw(
        path_.c_str(),
        [](const char* path, const struct stat*, int, struct FTW*) {
          return ::remove(path);
        },
        16, FTW_DEPTH | FTW_PHYS);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

ino_t InodeOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0);
  return info.st_ino;
}

class PosixFilesTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(scratch_.path().empty()); }

  std::string PathOf(const std::string& name) const {
    return scratch_.path() + "/" + name;
  }

  std::string Read(const std::string& name) const {
    std::ifstream in(PathOf(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in),
                       std::istreambuf_iterator<char>());
  }

  void Write(const std::string& name, const std::string& content) const {
    std::ofstream(PathOf(name), std::ios::binary) << content;
  }

  mode_t PermissionsOf(const std::string& name) const {
    struct stat info {};
    EXPECT_EQ(::stat(PathOf(name).c_str(), &info), 0);
    return info.st_mode & 07777;
  }

  /// The names in directory `sub` of the scratch directory, sorted.
  std::vector<std::string> Names(const std::string& sub = ".") const {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(PathOf(sub).c_str())) {
      while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
      }
      ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  /// Whether a run looks for strays in directory `sub` of the scratch
  /// directory, as the file system it lies on decides.
  bool StraysGoFrom(const std::string& sub = ".") const {
    const int directory =
        ::open(PathOf(sub).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    EXPECT_GE(directory, 0) << sub;
    const bool looks = directory >= 0 && LooksForStraysIn(directory);
    if (directory >= 0) ::close(directory);
    return looks;
  }

  /// Puts `content` into `name` through the files under test.
  FileStatus Replace(const std::string& name, const std::string& content) {
    OutputFileId id = -1;
    FileStatus status = files_.Begin(name, &id);
    if (!status.ok()) return status;
    status = files_.Write(id, content);
    if (!status.ok()) return status;
    return files_.Commit(id);
  }

  // Declared first, so the files are closed before the directory goes.
  ScratchDirectory scratch_;
  PosixFiles files_{scratch_.path()};
};

/// Sets the umask for as long as it lives.
class ScopedUmask {
 public:
  explicit ScopedUmask(mode_t mask) : previous_(::umask(mask)) {}
  ~ScopedUmask() { ::umask(previous_); }

 private:
  mode_t previous_;
};

TEST_F(PosixFilesTest, NewFileTakesItsModeFromTheUmask) {
  // The fresh file starts as 0600; the finished file must look like one the
  // program had simply created.
  ScopedUmask mask(027);
  ASSERT_TRUE(Replace("new.txt", "abc").ok());
  EXPECT_EQ(Read("new.txt"), "abc");
  EXPECT_EQ(PermissionsOf("new.txt"), 0640u);
  EXPECT_EQ(Names(), std::vector<std::string>{"new.txt"});
}

TEST_F(PosixFilesTest, ExistingFileIsReplacedWholeAndKeepsItsPermissions) {
  Write("log.txt", std::string(1000, 'o'));
  ASSERT_EQ(::chmod(PathOf("log.txt").c_str(), 0604), 0);
  OutputFileId id = -1;
  ASSERT_TRUE(files_.Begin("log.txt", &id).ok());
  ASSERT_TRUE(files_.Write(id, "x\r\n").ok());
  // Until the commit the old content stands whole.
  EXPECT_EQ(Read("log.txt"), std::string(1000, 'o'));
  ASSERT_TRUE(files_.Commit(id).ok());
  EXPECT_EQ(Read("log.txt"), "x\r\n");
  EXPECT_EQ(PermissionsOf("log.txt"), 0604u);
  EXPECT_EQ(Names(), std::vector<std::string>{"log.txt"});
}

// A link is followed by the system and stays a link; the file it leads to
// is written in place, and nothing is left over. A dangling link gets its
// target made, as opening it for writing would: it must not be replaced by a
// plain file.
TEST_F(PosixFilesTest, SymbolicLinkIsFollowedAndStaysALink) {
  const struct {
    const char* name;
    const char* old_target;  // nullptr: the link dangles
  } cases[] = {{"to an old file", "old"}, {"dangling", nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(::mkdir(PathOf("real").c_str(), 0755), 0);
    ino_t target = 0;
    if (c.old_target != nullptr) {
      Write("real/target.txt", c.old_target);
      target = InodeOf(PathOf("real/target.txt"));
    }
    ASSERT_EQ(::symlink("real/target.txt", PathOf("link.txt").c_str()), 0);
    ASSERT_TRUE(Replace("link.txt", "new").ok());
    // Written in place, through the file the system's own lookup opened.
    if (target != 0) {
      EXPECT_EQ(InodeOf(PathOf("real/target.txt")), target);
    }
    struct stat info {};
    ASSERT_EQ(::lstat(PathOf("link.txt").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(Read("real/target.txt"), "new");
    EXPECT_EQ(Names("real"), std::vector<std::string>{"target.txt"});
    EXPECT_EQ(Names(), (std::vector<std::string>{"link.txt", "real"}));
    ::unlink(PathOf("link.txt").c_str());
    ::unlink(PathOf("real/target.txt").c_str());
    ::rmdir(PathOf("real").c_str());
  }
}

TEST_F(PosixFilesTest, AbandonAllOnDestructionLeavesNoStrayFile) {
  Write("log.txt", "old");
  {
    PosixFiles files(scratch_.path());
    OutputFileId id = -1;
    ASSERT_TRUE(files.Begin("log.txt", &id).ok());
    ASSERT_TRUE(files.Write(id, "new").ok());
  }
  EXPECT_EQ(Read("log.txt"), "old");
  EXPECT_EQ(Names(), std::vector<std::string>{"log.txt"});
}

TEST_F(PosixFilesTest, FailingCommitLeavesWhatWasThereAndNoStrayFile) {
  // The rename cannot put a file over a directory that took the target's
  // place meanwhile; the fresh file must still go.
  Write("log.txt", "old");
  OutputFileId id = -1;
  ASSERT_TRUE(files_.Begin("log.txt", &id).ok());
  ASSERT_TRUE(files_.Write(id, "new").ok());
  ASSERT_EQ(::unlink(PathOf("log.txt").c_str()), 0);
  ASSERT_EQ(::mkdir(PathOf("log.txt").c_str(), 0755), 0);
  Write("log.txt/inside", "kept");
  const FileStatus status = files_.Commit(id);
  EXPECT_FALSE(status.ok());
  EXPECT_EQ(status.step, FileStep::kWrite);
  EXPECT_EQ(Read("log.txt/inside"), "kept");
  EXPECT_EQ(Names(), std::vector<std::string>{"log.txt"});
}

// Permissions bind every user but the superuser: these checks run as one
// they bind. Each failure comes at its step, and nothing is touched.
TEST_F(PosixFilesTest, PermissionFailuresAtTheirStep) {
  Write("log.txt", "old");
  ASSERT_EQ(::chmod(PathOf("log.txt").c_str(), 0444), 0);
  ASSERT_EQ(::mkdir(PathOf("locked").c_str(), 0555), 0);
  const struct {
    const char* name;
    int error;
    FileStep step;
  } cases[] = {
      // A read-only file.
      {"log.txt", EACCES, FileStep::kOpen},
      // A new file in a read-only directory.
      {"locked/log.txt", EACCES, FileStep::kCreate},
  };
  RunAsUnprivileged(scratch_.path(), [&] {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      OutputFileId id = -1;
      const FileStatus status = files_.Begin(c.name, &id);
      EXPECT_EQ(status.error, c.error);
      EXPECT_EQ(status.step, c.step);
    }
    EXPECT_EQ(Read("log.txt"), "old");
    EXPECT_EQ(Names(), (std::vector<std::string>{"locked", "log.txt"}));
    EXPECT_TRUE(Names("locked").empty());
  });
}

TEST_F(PosixFilesTest, FileInADirectoryThatTakesNoNewFileIsWrittenInPlace) {
  ASSERT_EQ(::mkdir(PathOf("locked").c_str(), 0755), 0);
  Write("locked/log.txt", "old content");
  ASSERT_EQ(::chmod(PathOf("locked").c_str(), 0555), 0);
  RunAsUnprivileged(scratch_.path(), [&] {
    OutputFileId id = -1;
    ASSERT_TRUE(files_.Begin("locked/log.txt", &id).ok());
    // Nothing is lost before the first write-out.
    EXPECT_EQ(Read("locked/log.txt"), "old content");
    ASSERT_TRUE(files_.Write(id, "new").ok());
    ASSERT_TRUE(files_.Commit(id).ok());
    EXPECT_EQ(Read("locked/log.txt"), "new");
    EXPECT_EQ(Names("locked"), std::vector<std::string>{"log.txt"});
  });
}

/// Runs `check` in a child process as 'nobody' (65534), leaving the owners
/// of the scratch directory's files as they are: the directory is opened to
/// every user instead.
void RunAsNobodyKeepingOwners(const std::string& directory,
                              const std::function<void()>& check) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs the superuser to change user";
  ASSERT_EQ(::chmod(directory.c_str(), 0777), 0);
  RunInChild([&] {
    ASSERT_EQ(::setgroups(0, nullptr), 0);
    ASSERT_EQ(::setgid(65534), 0);
    ASSERT_EQ(::setuid(65534), 0);
    check();
  });
}

// A replacement gets the old file's owner and group where the run can give
// them, and never the set-user-ID, set-group-ID or sticky bit: a file that
// anyone may leave where the superuser runs the program must not become a
// writable set-ID file of the superuser's.
TEST_F(PosixFilesTest, ReplacedFileKeepsItsOwnerAndLosesSetIdBits) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs the superuser to give files";
  for (const mode_t mode : {06777, 01644, 04755, 0640}) {
    SCOPED_TRACE(mode);
    Write("log.txt", "old");
    ASSERT_EQ(::chown(PathOf("log.txt").c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(PathOf("log.txt").c_str(), mode), 0);
    ASSERT_TRUE(Replace("log.txt", "new").ok());
    struct stat info {};
    ASSERT_EQ(::stat(PathOf("log.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 65534u);
    EXPECT_EQ(info.st_gid, 65534u);
    EXPECT_EQ(info.st_mode & 07777, mode & 0777);
    EXPECT_EQ(Read("log.txt"), "new");
    EXPECT_EQ(Names(), std::vector<std::string>{"log.txt"});
  }
}

// A file that a replacement would take from its owner, or part from its
// other names, is written in place: it keeps its owner, its inode and its
// links. A set-ID bit goes as a write by another user takes it.
TEST_F(PosixFilesTest, FileOfAnotherOwnerOrWithLinksIsWrittenInPlace) {
  Write("theirs.txt", "old content");
  Write("linked.txt", "old content");
  ASSERT_EQ(::link(PathOf("linked.txt").c_str(), PathOf("other.txt").c_str()),
            0);
  ASSERT_EQ(::chmod(PathOf("theirs.txt").c_str(), 06666), 0);
  ASSERT_EQ(::chmod(PathOf("linked.txt").c_str(), 0666), 0);
  const uid_t owner = ::geteuid();
  const ino_t theirs = InodeOf(PathOf("theirs.txt"));
  const ino_t linked = InodeOf(PathOf("linked.txt"));
  const auto check = [&](bool another_owner) {
    if (another_owner) {
      ASSERT_TRUE(Replace("theirs.txt", "new").ok());
      EXPECT_EQ(Read("theirs.txt"), "new");
      EXPECT_EQ(InodeOf(PathOf("theirs.txt")), theirs);
      struct stat info {};
      ASSERT_EQ(::stat(PathOf("theirs.txt").c_str(), &info), 0);
      EXPECT_EQ(info.st_uid, owner);
      EXPECT_EQ(info.st_mode & 06000, 0u);
    }
    ASSERT_TRUE(Replace("linked.txt", "new").ok());
    EXPECT_EQ(Read("linked.txt"), "new");
    EXPECT_EQ(Read("other.txt"), "new");
    EXPECT_EQ(InodeOf(PathOf("linked.txt")), linked);
    EXPECT_EQ(Names(), (std::vector<std::string>{"linked.txt", "other.txt",
                                                 "theirs.txt"}));
  };
  // As the superuser only the links make it in place.
  check(false);
  Write("linked.txt", "old content");
  if (::geteuid() == 0) {
    RunAsNobodyKeepingOwners(scratch_.path(), [&] { check(true); });
  }
}

// Two runs writing one log in place take turns: the second waits from its
// opening until the first has cut the file to its line, then writes its own
// whole. Without turns the longer line's cut would come last and leave the
// shorter line with NUL bytes after it.
TEST_F(PosixFilesTest, WritersInPlaceTakeTurns) {
  Write("log.txt", "old content");
  ASSERT_EQ(::link(PathOf("log.txt").c_str(), PathOf("other.txt").c_str()), 0);
  const std::string longer = "1000022 + 1 = 1000023\r\n";
  const std::string shorter = "1 + 1 = 2\r\n";
  OutputFileId first = -1;
  ASSERT_TRUE(files_.Begin("log.txt", &first).ok());
  ASSERT_TRUE(files_.Write(first, longer).ok());
  std::fflush(nullptr);
  const pid_t second = ::fork();
  ASSERT_GE(second, 0);
  if (second == 0) {
    // Another process: none of the first run's descriptors, whose lock the
    // first run's close would otherwise not give back.
    for (int fd = 3; fd < 1024; ++fd) ::close(fd);
    PosixFiles files(scratch_.path());
    OutputFileId id = -1;
    const bool ok = files.Begin("log.txt", &id).ok() &&
                    files.Write(id, shorter).ok() && files.Commit(id).ok();
    ::_exit(ok ? 0 : 1);
  }
  // The second run, which cannot write while the first holds the file,
  // is still waiting; the first ends its write with its whole line.
  ::usleep(200 * 1000);
  int status = 0;
  EXPECT_EQ(::waitpid(second, &status, WNOHANG), 0);
  EXPECT_EQ(Read("log.txt"), longer);
  EXPECT_TRUE(files_.Commit(first).ok());
  ASSERT_EQ(::waitpid(second, &status, 0), second);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(Read("log.txt"), shorter);
  EXPECT_EQ(Read("other.txt"), shorter);
}

/// Sets the largest file this process may write, for good: only in a
/// child.
void LimitFileSize(rlim_t bytes) {
  const rlimit limit{bytes, bytes};
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
}

// A file-size limit is a write error (EFBIG, 75), not the end of the run by
// SIGXFSZ; the old file stays whole, replaced or written in place, and no
// fresh file is left. In place, a limit met within the line leaves the new
// bytes written so far over the old ones and the rest of the old content.
TEST_F(PosixFilesTest, FileSizeLimitIsAWriteErrorAndKeepsTheOldContent) {
  // A file with another link is written in place, whoever runs.
  const struct {
    const char* name;
    rlim_t limit;
    const char* left;
  } cases[] = {
      {"log.txt", 0, "old content"},
      {"log.txt", 5, "old content"},
      {"linked.txt", 0, "old content"},
      {"linked.txt", 5, "new lontent"},
  };
  for (const bool unprivileged : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.limit) +
                   (unprivileged ? " unprivileged" : ""));
      Write("log.txt", "old content");
      ::unlink(PathOf("other.txt").c_str());
      Write("linked.txt", "old content");
      ASSERT_EQ(
          ::link(PathOf("linked.txt").c_str(), PathOf("other.txt").c_str()), 0);
      const auto check = [&] {
        LimitFileSize(c.limit);
        const FileStatus status = Replace(c.name, "new line\r\n");
        EXPECT_EQ(status.error, EFBIG);
        EXPECT_EQ(status.step, FileStep::kWrite);
        EXPECT_EQ(FileErrorOf(status), FileError::kPathFileAccessError);
        files_.AbandonAll();
        EXPECT_EQ(Read(c.name), c.left);
        EXPECT_EQ(Names(), (std::vector<std::string>{"linked.txt", "log.txt",
                                                     "other.txt"}));
      };
      if (unprivileged) {
        RunAsUnprivileged(scratch_.path(), check);
      } else {
        RunInChild(check);
      }
    }
  }
}

// In place, no signal can end the run from the first byte over the old
// content until the cut: it would leave the old content's end behind the
// new. Afterwards signals come through again.
TEST_F(PosixFilesTest, InPlaceWriteHoldsSignalsUntilTheCut) {
  Write("linked.txt", "old content");
  ASSERT_EQ(::link(PathOf("linked.txt").c_str(), PathOf("other.txt").c_str()),
            0);
  const auto held = [] {
    sigset_t mask;
    ::sigprocmask(SIG_BLOCK, nullptr, &mask);
    return ::sigismember(&mask, SIGTERM) == 1 &&
           ::sigismember(&mask, SIGINT) == 1;
  };
  for (const bool commit : {true, false}) {
    SCOPED_TRACE(commit ? "committed" : "abandoned");
    OutputFileId id = -1;
    ASSERT_TRUE(files_.Begin("linked.txt", &id).ok());
    EXPECT_FALSE(held());
    ASSERT_TRUE(files_.Write(id, "new").ok());
    EXPECT_TRUE(held());
    if (commit) {
      ASSERT_TRUE(files_.Commit(id).ok());
      EXPECT_EQ(Read("other.txt"), "new");
    } else {
      files_.Abandon(id);
    }
    EXPECT_FALSE(held());
  }
}

// Until the commit the new content has no name where the system can make
// files without one; with or without, the old file stands whole, and the
// commit leaves nothing else.
TEST_F(PosixFilesTest, NewContentHasNoNameUntilTheCommit) {
  Write("log.txt", "old");
  OutputFileId id = -1;
  ASSERT_TRUE(files_.Begin("log.txt", &id).ok());
  ASSERT_TRUE(files_.Write(id, "new").ok());
#ifdef __linux__
  // ext4, tmpfs, xfs and btrfs all have O_TMPFILE.
  EXPECT_EQ(Names(), std::vector<std::string>{"log.txt"});
#endif
  EXPECT_EQ(Read("log.txt"), "old");
  ASSERT_TRUE(files_.Commit(id).ok());
  EXPECT_EQ(Read("log.txt"), "new");
  EXPECT_EQ(Names(), std::vector<std::string>{"log.txt"});
}

#ifdef __linux__
/// Puts `filter` before every later system call of this process. For good:
/// only in a child process.
template <std::size_t kLength>
bool InstallFilter(sock_filter (&filter)[kLength]) {
  const sock_fprog program{static_cast<unsigned short>(kLength), filter};
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

/// Makes every later call `call` of this process fail with `error`, as on
/// a file system that cannot do what it asks. For good: only in a child
/// process.
bool FailEvery(unsigned call, unsigned error) {
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, call, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | error),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  return InstallFilter(filter);
}

// A fresh file that cannot be given the old file's permissions must not
// take its place: the failure is the file error of that number, and the old
// file stays as it was. (A file made new has its permissions from its
// making, as any new file there.)
TEST_F(PosixFilesTest, FreshFileThatCannotTakeThePermissionsIsDropped) {
  Write("log.txt", "old");
  ASSERT_EQ(::chmod(PathOf("log.txt").c_str(), 0604), 0);
  RunInChild(
      [&] {
        if (!FailEvery(__NR_fchmod, EPERM)) {
          std::fflush(nullptr);
          ::_exit(kChildCannotRun);
        }
        const struct {
          const char* name;
          FileStep step;
        } cases[] = {{"log.txt", FileStep::kOpen}};
        for (const auto& c : cases) {
          SCOPED_TRACE(c.name);
          OutputFileId id = -1;
          const FileStatus status = files_.Begin(c.name, &id);
          EXPECT_EQ(status.error, EPERM);
          EXPECT_EQ(status.step, c.step);
        }
        EXPECT_EQ(Read("log.txt"), "old");
        EXPECT_EQ(PermissionsOf("log.txt"), 0604u);
        EXPECT_EQ(Names(), std::vector<std::string>{"log.txt"});
      },
      "no system call filter here");
}
#endif

/// The raw value of the extended attribute `name` of `path`, or "(none)".
std::string AttributeOf(const std::string& path, const char* name) {
  char value[4096];
  const ssize_t got = ::lgetxattr(path.c_str(), name, value, sizeof value);
  if (got < 0) return "(none)";
  return std::string(value, static_cast<std::size_t>(got));
}

/// Whether user `user` with group `group` (and no others) may open `path`
/// for writing: asked in a child that becomes that user.
bool MayWrite(const std::string& path, uid_t user, gid_t group) {
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(group) != 0 ||
        ::setuid(user) != 0) {
      ::_exit(2);
    }
    const int fd = ::open(path.c_str(), O_WRONLY);
    ::_exit(fd >= 0 ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 2);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

/// Runs a command of the shell; whether it succeeded.
bool Shell(const std::string& command) {
  return std::system((command + " 2>/dev/null").c_str()) == 0;
}

// A replaced log keeps its ACL and its other extended attributes whole, and
// takes none of its own: a log whose ACL grants one user and denies the
// owning group stays so, and one without an ACL gets none from its
// directory's default ACL.
TEST_F(PosixFilesTest, ReplacedLogKeepsItsAclAndAttributes) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs the superuser to change user";
  constexpr uid_t kGranted = 65534;
  constexpr uid_t kGroupMember = 23456;
  constexpr gid_t kGroup = 12345;
  ASSERT_EQ(::chmod(scratch_.path().c_str(), 0755), 0);
  const struct {
    const char* name;
    const char* log_acl;        // nullptr: none
    const char* directory_acl;  // the directory's default ACL, or nullptr
  } cases[] = {
      {"an ACL that grants one user and denies the group",
       "u::rw,u:65534:rw,g::r,m::rw,o::-", nullptr},
      {"no ACL in a directory with a default one", nullptr,
       "u::rwx,u:23456:rwx,g::rwx,m::rwx,o::-"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ::unlink(PathOf("log.txt").c_str());
    Shell("setfacl -k " + scratch_.path());
    Write("log.txt", "old");
    ASSERT_EQ(::chown(PathOf("log.txt").c_str(), 0, kGroup), 0);
    ASSERT_EQ(::chmod(PathOf("log.txt").c_str(), 0664), 0);
    if (c.log_acl != nullptr && !Shell(std::string("setfacl -m ") + c.log_acl +
                                       " " + PathOf("log.txt")))
      GTEST_SKIP() << "no setfacl, or no ACLs on this file system";
    if (c.directory_acl != nullptr &&
        !Shell(std::string("setfacl -d -m ") + c.directory_acl + " " +
               scratch_.path()))
      GTEST_SKIP() << "no setfacl, or no ACLs on this file system";
    ASSERT_EQ(::setxattr(PathOf("log.txt").c_str(), "user.note", "kept", 4, 0),
              0);
    const std::string acl =
        AttributeOf(PathOf("log.txt"), "system.posix_acl_access");
    const mode_t mode = PermissionsOf("log.txt");
    const bool member_writes =
        MayWrite(PathOf("log.txt"), kGroupMember, kGroup);
    const bool granted_writes = MayWrite(PathOf("log.txt"), kGranted, kGranted);
    const ino_t before = InodeOf(PathOf("log.txt"));

    ASSERT_TRUE(Replace("log.txt", "new").ok());
    EXPECT_EQ(Read("log.txt"), "new");
    // Replaced, not written in place.
    EXPECT_NE(InodeOf(PathOf("log.txt")), before);
    EXPECT_EQ(AttributeOf(PathOf("log.txt"), "system.posix_acl_access"), acl);
    EXPECT_EQ(AttributeOf(PathOf("log.txt"), "user.note"), "kept");
    EXPECT_EQ(PermissionsOf("log.txt"), mode);
    EXPECT_EQ(MayWrite(PathOf("log.txt"), kGroupMember, kGroup), member_writes);
    EXPECT_EQ(MayWrite(PathOf("log.txt"), kGranted, kGranted), granted_writes);
    if (c.log_acl != nullptr) {
      EXPECT_FALSE(member_writes);
      EXPECT_TRUE(granted_writes);
    } else {
      EXPECT_EQ(acl, "(none)");
    }
    EXPECT_EQ(Names(), std::vector<std::string>{"log.txt"});
  }
  Shell("setfacl -k " + scratch_.path());
}

#ifdef FS_IOC_GETFLAGS
// A replaced log keeps the inode flags that a new file can be given
// (chattr +A +d +s +u +S).
TEST_F(PosixFilesTest, ReplacedLogKeepsItsInodeFlags) {
  constexpr int kKept =
      FS_NOATIME_FL | FS_NODUMP_FL | FS_SECRM_FL | FS_UNRM_FL | FS_SYNC_FL;
  Write("log.txt", "old");
  const int fd = ::open(PathOf("log.txt").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  int flags = 0;
  if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) {
    ::close(fd);
    GTEST_SKIP() << "no inode flags on this file system";
  }
  flags |= kKept;
  const bool set = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  ::close(fd);
  if (!set) GTEST_SKIP() << "these inode flags cannot be set here";
  const ino_t before = InodeOf(PathOf("log.txt"));
  ASSERT_TRUE(Replace("log.txt", "new").ok());
  EXPECT_EQ(Read("log.txt"), "new");
  EXPECT_NE(InodeOf(PathOf("log.txt")), before);
  const int replaced = ::open(PathOf("log.txt").c_str(), O_RDONLY);
  ASSERT_GE(replaced, 0);
  int now = 0;
  EXPECT_EQ(::ioctl(replaced, FS_IOC_GETFLAGS, &now), 0);
  ::close(replaced);
  EXPECT_EQ(now & kKept, kKept);
  EXPECT_EQ(Names(), std::vector<std::string>{"log.txt"});
}
#endif

// A log below a directory that the user may not search is still written:
// no step goes through the directories above the current one.
TEST_F(PosixFilesTest, LogBelowADirectoryThatCannotBeSearched) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs the superuser to change user";
  ASSERT_EQ(::chmod(scratch_.path().c_str(), 0700), 0);
  ASSERT_EQ(::mkdir(PathOf("locked").c_str(), 0700), 0);
  ASSERT_EQ(::mkdir(PathOf("locked/home").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(PathOf("locked/home/Sub").c_str(), 0755), 0);
  Write("locked/home/log.txt", "old");
  Write("locked/home/Sub/LOG.TXT", "old");
  for (const char* name : {"locked/home", "locked/home/Sub",
                           "locked/home/log.txt", "locked/home/Sub/LOG.TXT"}) {
    ASSERT_EQ(::chown(PathOf(name).c_str(), 65534, 65534), 0);
  }
  const struct {
    const char* name;
    const char* found;
  } cases[] = {
      {"log.txt", "locked/home/log.txt"},
      {"new.txt", "locked/home/new.txt"},
      {"sub/log.txt", "locked/home/Sub/LOG.TXT"},
  };
  RunInChild([&] {
    ASSERT_EQ(::chdir(PathOf("locked/home").c_str()), 0);
    ASSERT_EQ(::setgroups(0, nullptr), 0);
    ASSERT_EQ(::setgid(65534), 0);
    ASSERT_EQ(::setuid(65534), 0);
    ASSERT_NE(::access(PathOf("locked").c_str(), X_OK), 0);
    PosixFiles files;
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      OutputFileId id = -1;
      FileStatus status = files.Begin(c.name, &id);
      if (status.ok()) status = files.Write(id, "new");
      if (status.ok()) status = files.Commit(id);
      EXPECT_TRUE(status.ok()) << "errno " << status.error;
    }
  });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Read(c.found), "new");
  }
  EXPECT_EQ(Names("locked/home"),
            (std::vector<std::string>{"Sub", "log.txt", "new.txt"}));
  EXPECT_EQ(Names("locked/home/Sub"), std::vector<std::string>{"LOG.TXT"});
}

// A fresh file of ours that nobody holds open or locked, left by a run
// that was killed, goes before the next run writes; a live run's, one held
// open or locked in any way, another user's, and whatever merely looks like
// one (a user's file under a name of that form, a name a person types) stay.
// On a file system where no stray can be told for sure, all of them stay.
TEST_F(PosixFilesTest, StraysOfKilledRunsGoAndNothingElse) {
  const bool strays_go = StraysGoFrom();
  SCOPED_TRACE(strays_go ? "strays looked for here"
                         : "no strays looked for here");
  const std::string one_line = "3 + 4 = 7\r\n";
  const struct {
    const char* name;
    const char* kind;  // "file", "flock", "record lock", "open", "theirs",
                       // "link", "directory", "linked"
    std::string content;
    bool removed;
  } cases[] = {
      {".zambrik~Ab12Cd34Ef56Gh78.new", "file", one_line, true},
      {".zambrik~0000000000000000.new", "file", "1000022 + 1 = 10", true},
      {".zambrik~CutBeforeTheLFxx.new", "file", "3 + 4 = 7\r", true},
      {".zambrik~EmptyEmptyEmpty0.new", "file", "", true},
      {".zambrik~LiveLiveLiveLive.new", "flock", one_line, false},
      {".zambrik~RecordLockedFile.new", "record lock", one_line, false},
      {".zambrik~HeldOpenHeldOpen.new", "open", one_line, false},
      {".zambrik~TheirsTheirsThei.new", "theirs", one_line, false},
      {".zambrik~LinkLinkLinkLink.new", "link", "", false},
      {".zambrik~DirectoryDirecto.new", "directory", "", false},
      {".zambrik~LinkedLinkedLink.new", "linked", "", false},
      // Under the name a fresh file is made with: empty, unless it is none.
      {".zambrik~MadeThenKilled00.mak", "file", "", true},
      {".zambrik~MadeAndHeldOpen0.mak", "open", "", false},
      {".zambrik~MadeWithContent0.mak", "file", one_line, false},
      // A user's file under the name of one: its content is no log line's.
      {".zambrik~NotesNotesNotes1.new", "file", "my notes\n", false},
      {".zambrik~TwoLinesTwoLines.new", "file", "a\r\nb\r\n", false},
      {".zambrik~NulNulNulNulNulN.new", "file", std::string(4, '\0'), false},
      {".zambrik~LongLongLongLong.new", "file", std::string(70000, 'x'), false},
      // Names that ours never have, some a person types.
      {".zambrik-backup", "file", "my notes", false},
      {".zambrik-notes1", "file", one_line, false},
      {".zambrik-Ab12Cd", "file", one_line, false},
      {".zambrik~Ab12Cd34Ef56Gh7.new", "file", one_line, false},
      {".zambrik~Ab12Cd34Ef56Gh78_new", "file", one_line, false},
      {".zambrik~Ab-2Cd34Ef56Gh78.new", "file", one_line, false},
      {"zambrik~Ab12Cd34Ef56Gh78.new", "file", one_line, false},
  };
  Write("log.txt", "old");
  std::vector<int> held;
  std::vector<std::string> left = {"log.txt"};
  for (const auto& c : cases) {
    const std::string kind = c.kind;
    if (kind == "theirs" && ::geteuid() != 0) continue;
    if (kind == "link") {
      ASSERT_EQ(::symlink("log.txt", PathOf(c.name).c_str()), 0);
    } else if (kind == "directory") {
      ASSERT_EQ(::mkdir(PathOf(c.name).c_str(), 0700), 0);
    } else if (kind == "linked") {
      Write("kept-link", "a stray's second name");
      ASSERT_EQ(::link(PathOf("kept-link").c_str(), PathOf(c.name).c_str()), 0);
      left.push_back("kept-link");
    } else {
      Write(c.name, c.content);
      if (kind == "theirs") {
        ASSERT_EQ(::chown(PathOf(c.name).c_str(), 65534, 65534), 0);
      }
      if (kind != "file" && kind != "theirs") {
        // Another open of it, as another run's or program's.
        const int fd = ::open(PathOf(c.name).c_str(), O_RDWR);
        ASSERT_GE(fd, 0);
        if (kind == "flock") {
          ASSERT_EQ(::flock(fd, LOCK_EX), 0);
        }
        if (kind == "record lock") {
          struct flock range {};
          range.l_type = F_RDLCK;
          range.l_whence = SEEK_SET;
          range.l_len = 1;
          ASSERT_EQ(::fcntl(fd, F_SETLK, &range), 0);
        }
        held.push_back(fd);
      }
    }
    if (!c.removed || !strays_go) left.push_back(c.name);
  }
  ASSERT_TRUE(Replace("log.txt", "new").ok());
  for (const int fd : held) ::close(fd);
  EXPECT_EQ(Read("log.txt"), "new");
  std::sort(left.begin(), left.end());
  EXPECT_EQ(Names(), left);
  EXPECT_EQ(Read(".zambrik~NotesNotesNotes1.new"), "my notes\n");
  EXPECT_EQ(Read(".zambrik-backup"), "my notes");
}

// A stray held open stays while it is held, and goes with the next run once
// nothing holds it any more, where strays are looked for at all.
TEST_F(PosixFilesTest, StraysGoOnceNothingHoldsThem) {
  const bool strays_go = StraysGoFrom();
  SCOPED_TRACE(strays_go ? "strays looked for here"
                         : "no strays looked for here");
  const std::string stray = ".zambrik~HeldOpenHeldOpen.new";
  Write(stray, "3 + 4 = 7\r\n");
  const int fd = ::open(PathOf(stray).c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(Replace("log.txt", "first").ok());
  EXPECT_EQ(Names(), (std::vector<std::string>{stray, "log.txt"}));
  ::close(fd);
  ASSERT_TRUE(Replace("log.txt", "second").ok());
  const std::vector<std::string> left =
      strays_go ? std::vector<std::string>{"log.txt"}
                : std::vector<std::string>{stray, "log.txt"};
  EXPECT_EQ(Names(), left);
}

#ifdef __linux__
/// Exchanges the log and a link to `target` in `directory` again and again
/// as 'nobody', in a child process, until it is killed, with a new link
/// whenever a run's rename took the link's place; counts the exchanges in
/// `*count`, which lies in memory shared with it.
pid_t StartSwapper(const std::string& directory, const std::string& target,
                   volatile long* count) {
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child != 0) return child;
  if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 ||
      ::setuid(65534) != 0) {
    ::_exit(1);
  }
  // It ends with the test, and within bounds in any case; a change of
  // user clears the first, so it comes after.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  ::alarm(30);
  const std::string a = directory + "/log.txt";
  const std::string b = directory + "/swap";
  const auto is_link = [](const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
  };
  for (;;) {
    if (::syscall(SYS_renameat2, AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(),
                  RENAME_EXCHANGE) == 0) {
      *count = *count + 1;
    }
    if (!is_link(a) && !is_link(b)) {
      ::unlink(b.c_str());
      ::symlink(target.c_str(), b.c_str());
    }
  }
}

// Another user who may write the log's directory exchanges the log's name,
// again and again, with a symbolic link to a file of the superuser's, while
// the superuser's runs write the log: that file keeps its owner, group and
// mode whatever the timing; in a sticky directory that the kernel protects
// from such links it is not touched at all. The runs never leave a stray.
TEST_F(PosixFilesTest, ExchangedNameLeadsToNoOtherFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs the superuser to change user";
  constexpr int kLeastRuns = 300;
  constexpr int kMostRuns = 5000;
  std::ifstream setting("/proc/sys/fs/protected_symlinks");
  int protected_symlinks = 0;
  setting >> protected_symlinks;
  ASSERT_EQ(::chmod(scratch_.path().c_str(), 0711), 0);
  ASSERT_EQ(::mkdir(PathOf("root").c_str(), 0700), 0);
  Write("root/secret", "the superuser's\n");
  ASSERT_EQ(::chmod(PathOf("root/secret").c_str(), 0600), 0);
  auto* count = static_cast<volatile long*>(
      ::mmap(nullptr, sizeof(long), PROT_READ | PROT_WRITE,
             MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(count, MAP_FAILED);
  const struct {
    const char* directory;
    mode_t mode;
    uid_t owner;
  } cases[] = {{"home", 0755, 65534}, {"sticky", 01777, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.directory);
    const bool untouched = c.mode == 01777 && protected_symlinks == 1;
    ASSERT_EQ(::mkdir(PathOf(c.directory).c_str(), 0700), 0);
    ASSERT_EQ(::chmod(PathOf(c.directory).c_str(), c.mode), 0);
    ASSERT_EQ(::chown(PathOf(c.directory).c_str(), c.owner, c.owner), 0);
    const std::string log = std::string(c.directory) + "/log.txt";
    const std::string swap = std::string(c.directory) + "/swap";
    Write(log, "nobody's\n");
    ASSERT_EQ(::chown(PathOf(log).c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(PathOf(log).c_str(), 0666), 0);
    ASSERT_EQ(::symlink(PathOf("root/secret").c_str(), PathOf(swap).c_str()),
              0);
    ASSERT_EQ(::lchown(PathOf(swap).c_str(), 65534, 65534), 0);
    struct stat secret {};
    ASSERT_EQ(::stat(PathOf("root/secret").c_str(), &secret), 0);
    *count = 0;
    const pid_t swapper =
        StartSwapper(PathOf(c.directory), PathOf("root/secret"), count);
    ASSERT_GT(swapper, 0);
    // Until it is under way, or has given up.
    while (*count < 100 && ::waitpid(swapper, nullptr, WNOHANG) == 0) {
    }
    ASSERT_GE(*count, 100) << "the swapper could not run";
    int replaced = 0;
    int met_link = 0;
    PosixFiles files(PathOf(c.directory));
    // Until enough runs met the link and enough got through, within bounds.
    const auto start = std::chrono::steady_clock::now();
    for (int run = 0; run < kMostRuns; ++run) {
      if (run >= kLeastRuns && met_link >= 20 && replaced >= 20) break;
      if (std::chrono::steady_clock::now() - start > std::chrono::seconds(3)) {
        break;
      }
      OutputFileId id = -1;
      FileStatus status = files.Begin("log.txt", &id);
      if (status.ok()) status = files.Write(id, "3 + 4 = 7\r\n");
      if (status.ok()) status = files.Commit(id);
      replaced += status.ok();
      // The run met the link: refused, or written through it.
      const bool written = Read("root/secret") != "the superuser's\n";
      met_link += !status.ok() || written;
      if (written) {
        EXPECT_FALSE(untouched) << "written through a protected link";
        Write("root/secret", "the superuser's\n");
      }
      struct stat now {};
      ASSERT_EQ(::stat(PathOf("root/secret").c_str(), &now), 0);
      EXPECT_EQ(now.st_ino, secret.st_ino);
      EXPECT_EQ(now.st_uid, 0u);
      EXPECT_EQ(now.st_gid, 0u);
      EXPECT_EQ(now.st_mode & 07777, 0600u);
      if (untouched) {
        EXPECT_EQ(now.st_mtim.tv_nsec, secret.st_mtim.tv_nsec);
        EXPECT_EQ(now.st_mtim.tv_sec, secret.st_mtim.tv_sec);
      }
      if (HasFailure()) break;
    }
    ::kill(swapper, SIGKILL);
    ::waitpid(swapper, nullptr, 0);
    // The exchanges went on: runs met the link, and runs got through.
    EXPECT_GT(met_link, 0);
    EXPECT_GT(replaced, 0);
    if (untouched) {
      EXPECT_EQ(Read("root/secret"), "the superuser's\n");
    }
    // No stray file; the swapper may have been stopped between taking a
    // file away and making its new link.
    for (const std::string& name : Names(c.directory)) {
      EXPECT_TRUE(name == "log.txt" || name == "swap") << name;
    }
  }
  ::munmap(const_cast<long*>(count), sizeof(long));
}
/// Makes the system refuse files without a name (O_TMPFILE) to this
/// process from now on, as file systems without them do. For good: only in
/// a child process.
bool RefuseUnnamedFiles() {
  constexpr unsigned kTmpFileBit = 020000000;  // O_TMPFILE without O_DIRECTORY
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_openat, 0, 3),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args) + 16),
      BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, kTmpFileBit, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EOPNOTSUPP),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  return InstallFilter(filter);
}

// A new log in a directory with a default ACL gets what any new file made
// there gets: the ACL and its mask from the default ACL, not from the umask;
// without a default ACL, the umask's mode. Both with a fresh file that has
// no name and with one that has.
TEST_F(PosixFilesTest, NewLogGetsWhatANewFileThereGets) {
  const ScopedUmask umask(022);
  for (const bool named : {false, true}) {
    for (const bool default_acl : {false, true}) {
      SCOPED_TRACE(std::string(named ? "with a name" : "without a name") +
                   (default_acl ? ", a default ACL" : ", the umask"));
      ::unlink(PathOf("log.txt").c_str());
      ::unlink(PathOf("made.txt").c_str());
      Shell("setfacl -k " + scratch_.path());
      if (default_acl &&
          !Shell("setfacl -d -m u::rw,u:65534:rw,g::rw,m::rw,o::r " +
                 scratch_.path())) {
        GTEST_SKIP() << "no setfacl, or no ACLs on this file system";
      }
      const int made =
          ::open(PathOf("made.txt").c_str(), O_WRONLY | O_CREAT, 0666);
      ASSERT_GE(made, 0);
      ::close(made);
      RunInChild(
          [&] {
            if (named && !RefuseUnnamedFiles()) ::_exit(kChildCannotRun);
            EXPECT_TRUE(Replace("log.txt", "new").ok());
          },
          "no system call filter here");
      if (IsSkipped()) return;
      EXPECT_EQ(Read("log.txt"), "new");
      EXPECT_EQ(PermissionsOf("log.txt"), PermissionsOf("made.txt"));
      EXPECT_EQ(PermissionsOf("log.txt"), default_acl ? 0664u : 0644u);
      EXPECT_EQ(AttributeOf(PathOf("log.txt"), "system.posix_acl_access"),
                AttributeOf(PathOf("made.txt"), "system.posix_acl_access"));
    }
  }
  Shell("setfacl -k " + scratch_.path());
}

/// A run in a child process that begins `name`, writes "mine" to it, says
/// so with a byte on `ready`, and commits once a byte comes on `go`; with
/// `named`, on a system that makes it give its fresh file a name. It ends
/// with 0 when all went well, kChildCannotRun where it cannot refuse
/// itself unnamed files. `pid` is -1 when it could not start.
struct LiveRun {
  pid_t pid = -1;
  int ready = -1;  // the read end
  int go = -1;     // the write end
};

LiveRun StartLiveRun(PosixFiles& files, const std::string& name, bool named) {
  int ready[2];
  int go[2];
  if (::pipe(ready) != 0) return LiveRun{};
  if (::pipe(go) != 0) {
    for (const int fd : ready) ::close(fd);
    return LiveRun{};
  }
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    char byte = 0;
    if (named && !RefuseUnnamedFiles()) ::_exit(kChildCannotRun);
    OutputFileId id = -1;
    if (!files.Begin(name, &id).ok() || !files.Write(id, "mine").ok()) {
      ::_exit(1);
    }
    if (::write(ready[1], "r", 1) != 1 || ::read(go[0], &byte, 1) != 1) {
      ::_exit(2);
    }
    ::_exit(files.Commit(id).ok() ? 0 : 3);
  }
  // Only the child writes "ready" and reads "go": a child that ends early
  // must end the read on `ready`, not leave it waiting on our own write end.
  ::close(ready[1]);
  ::close(go[0]);
  return LiveRun{pid, ready[0], go[1]};
}

// A run that writes its log in a fresh file with a name, and is still at
// it, keeps that file while another run in the same directory looks for
// strays and writes its own log; then it puts its log in place.
TEST_F(PosixFilesTest, LiveRunsFreshFileIsNeverTaken) {
  Write("log.txt", "old");
  Write("other.txt", "old");
  const LiveRun live = StartLiveRun(files_, "log.txt", true);
  ASSERT_GE(live.pid, 0);
  char byte = 0;
  const bool started = ::read(live.ready, &byte, 1) == 1;
  std::vector<std::string> during;
  if (started) {
    during = Names();
    EXPECT_TRUE(Replace("other.txt", "theirs").ok());
    EXPECT_EQ(Names(), during);
    EXPECT_EQ(::write(live.go, "g", 1), 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(live.pid, &status, 0), live.pid);
  for (const int fd : {live.ready, live.go}) ::close(fd);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == kChildCannotRun) {
    GTEST_SKIP() << "no system call filter here";
  }
  EXPECT_EQ(WEXITSTATUS(status), 0);
  ASSERT_TRUE(started);
  // The live run's fresh file had a name of its own meanwhile.
  EXPECT_EQ(during.size(), 3u);
  EXPECT_EQ(Read("log.txt"), "mine");
  EXPECT_EQ(Read("other.txt"), "theirs");
  EXPECT_EQ(Names(), (std::vector<std::string>{"log.txt", "other.txt"}));
}

// A program that holds the lock of the log's directory, and keeps it, holds
// up no run: a run whose fresh file has a name takes no lock of the
// directory, writes its log while the lock is still held, and leaves no
// file behind. (A run that waited for the lock would never end: the alarm
// ends it then, and the test fails.)
TEST_F(PosixFilesTest, StalledDirectoryLockHolderHoldsUpNoRun) {
  Write("log.txt", "old");
  const int directory = ::open(scratch_.path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(directory, 0);
  ASSERT_EQ(::flock(directory, LOCK_EX), 0);
  RunInChild(
      [&] {
        ::alarm(30);
        if (!RefuseUnnamedFiles()) ::_exit(kChildCannotRun);
        EXPECT_TRUE(Replace("log.txt", "new").ok());
      },
      "no system call filter here");
  ::close(directory);
  if (IsSkipped()) return;
  EXPECT_EQ(Read("log.txt"), "new");
  EXPECT_EQ(Names(), std::vector<std::string>{"log.txt"});
}

// One directory seen through two views whose locks are not shared: the
// directory itself, and a bindfs mount of it (FUSE). No clean-up through
// the mount takes anything, since its locks and open files are not those of
// the other view; through the directory itself, a live run's fresh file
// made through the mount is seen held open and stays, while a dead run's
// goes (where the directory's own file system has strays looked for).
TEST_F(PosixFilesTest, ViewsThatShareNoLocksTakeNoLiveFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs the superuser to mount";
  ASSERT_EQ(::mkdir(PathOf("under").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(PathOf("view").c_str(), 0755), 0);
  if (!Shell("bindfs " + PathOf("under") + " " + PathOf("view"))) {
    // The test command installs bindfs: only a machine without FUSE
    // (/dev/fuse) cannot mount it.
    GTEST_SKIP() << "no FUSE here to mount bindfs";
  }
  const bool strays_go = StraysGoFrom("under");
  const std::string dead = "under/.zambrik~DeadDeadDeadDead.new";
  Write(dead, "1 + 1 = 2\r\n");
  Write("under/log.txt", "old");
  Write("under/other.txt", "old");
  // Through the mount, the dead run's file stays too.
  EXPECT_TRUE(Replace("view/other.txt", "through the mount").ok());
  EXPECT_EQ(Read(dead), "1 + 1 = 2\r\n");
  const LiveRun live = StartLiveRun(files_, "view/log.txt", false);
  ASSERT_GE(live.pid, 0);
  char byte = 0;
  const bool started = ::read(live.ready, &byte, 1) == 1;
  std::vector<std::string> during;
  if (started) {
    during = Names("under");
    EXPECT_TRUE(Replace("under/other.txt", "beside").ok());
    std::vector<std::string> expected = during;
    if (strays_go) {
      expected.erase(std::find(expected.begin(), expected.end(),
                               ".zambrik~DeadDeadDeadDead.new"));
    }
    EXPECT_EQ(Names("under"), expected);
    EXPECT_EQ(::write(live.go, "g", 1), 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(live.pid, &status, 0), live.pid);
  for (const int fd : {live.ready, live.go}) ::close(fd);
  Shell("umount " + PathOf("view"));
  ASSERT_TRUE(started);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // The live run's fresh file had a name of its own meanwhile.
  EXPECT_EQ(during.size(), 4u);
  EXPECT_EQ(Read("under/log.txt"), "mine");
  EXPECT_EQ(Read("under/other.txt"), "beside");
  std::vector<std::string> left = {"log.txt", "other.txt"};
  if (!strays_go) left.insert(left.begin(), ".zambrik~DeadDeadDeadDead.new");
  EXPECT_EQ(Names("under"), left);
}

// A fresh file that cannot be given the old file's extended attributes must
// not take its place, which would drop them: the log is written in place,
// and keeps them.
TEST_F(PosixFilesTest, LogWhoseAttributesCannotBeGivenIsWrittenInPlace) {
  Write("log.txt", "old content");
  ASSERT_EQ(::setxattr(PathOf("log.txt").c_str(), "user.note", "kept", 4, 0),
            0);
  const ino_t before = InodeOf(PathOf("log.txt"));
  for (const unsigned error : {EOPNOTSUPP, EPERM, ENOSPC}) {
    SCOPED_TRACE(error);
    RunInChild(
        [&] {
          if (!FailEvery(__NR_fsetxattr, error)) {
            std::fflush(nullptr);
            ::_exit(kChildCannotRun);
          }
          EXPECT_TRUE(Replace("log.txt", "new").ok());
        },
        "no system call filter here");
    if (IsSkipped()) return;
    EXPECT_EQ(Read("log.txt"), "new");
    EXPECT_EQ(InodeOf(PathOf("log.txt")), before);
    EXPECT_EQ(AttributeOf(PathOf("log.txt"), "user.note"), "kept");
    EXPECT_EQ(Names(), std::vector<std::string>{"log.txt"});
    Write("log.txt", "old content");
  }
}
#endif

TEST_F(PosixFilesTest, PathFailuresAtOpening) {
  Write("plain.txt", "x");
  ASSERT_EQ(::mkdir(PathOf("sub").c_str(), 0755), 0);
  const struct {
    std::string name;
    int error;
  } cases[] = {
      {"missing/log.txt", ENOENT},
      // A file where a directory should be.
      {"plain.txt/log.txt", ENOTDIR},
      {"sub", EISDIR},
      // One name longer than any directory entry can hold.
      {"sub/" + std::string(300, 'n'), ENAMETOOLONG},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OutputFileId id = -1;
    const FileStatus status = files_.Begin(c.name, &id);
    EXPECT_EQ(status.error, c.error);
    EXPECT_EQ(status.step, FileStep::kOpen);
  }
  EXPECT_EQ(Names(), (std::vector<std::string>{"plain.txt", "sub"}));
  EXPECT_TRUE(Names("sub").empty());
}

// A device or a FIFO cannot be replaced: the bytes go in as they come, and
// it stays what it was. (/dev/null's directory takes no fresh file either.)
TEST_F(PosixFilesTest, DeviceAndFifoAreWrittenInPlace) {
  ASSERT_EQ(::mkfifo(PathOf("pipe").c_str(), 0644), 0);
  const int reader = ::open(PathOf("pipe").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const struct {
    std::string path;
    mode_t type;
    int reader;  // where the bytes can be read back, or -1
  } cases[] = {
      {"/dev/null", S_IFCHR, -1},
      {PathOf("pipe"), S_IFIFO, reader},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    ASSERT_TRUE(Replace(c.path, "abc").ok());
    if (c.reader >= 0) {
      char buffer[8] = {};
      EXPECT_EQ(::read(c.reader, buffer, sizeof buffer), 3);
      EXPECT_EQ(std::string(buffer), "abc");
    }
    struct stat info {};
    ASSERT_EQ(::lstat(c.path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & S_IFMT, c.type);
  }
  ::close(reader);
  EXPECT_EQ(Names(), std::vector<std::string>{"pipe"});
}

// The code page's bytes of a DOS name reach the disk as UTF-8. (Both
// separators are the file contract's, host_contract_test.cpp.)
TEST_F(PosixFilesTest, DosNamesReachTheDiskInUtf8) {
  EXPECT_TRUE(Replace(PathOfDosName("\x84.txt"), "1\r\n").ok());
  EXPECT_EQ(Read("\xC3\xA4.txt"), "1\r\n");
  EXPECT_EQ(Names(), std::vector<std::string>{"\xC3\xA4.txt"});
}

TEST(PathOfDosNameTest, SeparatorsAndUtf8) {
  EXPECT_EQ(PathOfDosName("zambrik.txt"), "zambrik.txt");
  EXPECT_EQ(PathOfDosName("..\\SUB\\Z.TXT"), "../SUB/Z.TXT");
  EXPECT_EQ(PathOfDosName("/opt/calc/z\x84mbrik.txt"),
            "/opt/calc/z\xC3\xA4mbrik.txt");
  EXPECT_TRUE(HasDrivePrefix("C:\\TOOLS\\ZAMBRIK.TXT"));
  EXPECT_TRUE(HasDrivePrefix("c:log.txt"));
  EXPECT_FALSE(HasDrivePrefix("log.txt"));
  EXPECT_FALSE(HasDrivePrefix("\\c\\log.txt"));
  EXPECT_FALSE(HasDrivePrefix("c"));
}

TEST(FileErrorOfTest, SuccessAndShortWrite) {
  EXPECT_EQ(FileErrorOf(FileStatus()), FileError::kNone);
  FileStatus status;
  status.step = FileStep::kWrite;
  status.short_write = true;
  EXPECT_EQ(FileErrorOf(status), FileError::kDiskFull);
}

}  // namespace
}  // namespace zambrik
