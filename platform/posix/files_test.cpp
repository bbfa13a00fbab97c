#include "platform/posix/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/posix/child_process_testing.h"

#ifdef __linux__
#include <linux/filter.h>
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

// A link is followed and stays a link; the fresh file goes beside the
// target, and nothing is left over. A dangling link gets its target made,
// as opening it for writing would: it must not be replaced by a plain file.
TEST_F(PosixFilesTest, SymbolicLinkIsFollowedAndStaysALink) {
  const struct {
    const char* name;
    const char* old_target;  // nullptr: the link dangles
  } cases[] = {{"to an old file", "old"}, {"dangling", nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(::mkdir(PathOf("real").c_str(), 0755), 0);
    if (c.old_target != nullptr) Write("real/target.txt", c.old_target);
    ASSERT_EQ(::symlink("real/target.txt", PathOf("link.txt").c_str()), 0);
    ASSERT_TRUE(Replace("link.txt", "new").ok());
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

TEST_F(PosixFilesTest, AbandonLeavesTheOldContentAndNoStrayFile) {
  Write("log.txt", "old");
  OutputFileId id = -1;
  ASSERT_TRUE(files_.Begin("log.txt", &id).ok());
  ASSERT_TRUE(files_.Write(id, "new").ok());
  files_.Abandon(id);
  EXPECT_EQ(Read("log.txt"), "old");
  EXPECT_EQ(Names(), std::vector<std::string>{"log.txt"});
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
// they bind.
TEST_F(PosixFilesTest, ReadOnlyFileFailsAtOpening) {
  Write("log.txt", "old");
  ASSERT_EQ(::chmod(PathOf("log.txt").c_str(), 0444), 0);
  RunAsUnprivileged(scratch_.path(), [&] {
    OutputFileId id = -1;
    const FileStatus status = files_.Begin("log.txt", &id);
    EXPECT_EQ(status.error, EACCES);
    EXPECT_EQ(status.step, FileStep::kOpen);
    EXPECT_EQ(Read("log.txt"), "old");
    EXPECT_EQ(Names(), std::vector<std::string>{"log.txt"});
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

TEST_F(PosixFilesTest, NewFileInAReadOnlyDirectoryFailsAtCreating) {
  ASSERT_EQ(::mkdir(PathOf("locked").c_str(), 0555), 0);
  RunAsUnprivileged(scratch_.path(), [&] {
    OutputFileId id = -1;
    const FileStatus status = files_.Begin("locked/log.txt", &id);
    EXPECT_EQ(status.error, EACCES);
    EXPECT_EQ(status.step, FileStep::kCreate);
    EXPECT_TRUE(Names("locked").empty());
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

ino_t InodeOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0);
  return info.st_ino;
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
/// Makes every later fchmod of this process fail with EPERM, as on a file
/// system that keeps no permissions. For good: only in a child process.
bool FailEveryFchmod() {
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fchmod, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  const sock_fprog program{static_cast<unsigned short>(std::size(filter)),
                           filter};
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// A fresh file that cannot be given the old file's permissions (or a new
// file's) must not take its place: the failure is the file error of that
// number, and the old file stays as it was.
TEST_F(PosixFilesTest, FreshFileThatCannotTakeThePermissionsIsDropped) {
  Write("log.txt", "old");
  ASSERT_EQ(::chmod(PathOf("log.txt").c_str(), 0604), 0);
  RunInChild(
      [&] {
        if (!FailEveryFchmod()) {
          std::fflush(nullptr);
          ::_exit(kChildCannotRun);
        }
        const struct {
          const char* name;
          FileStep step;
        } cases[] = {{"log.txt", FileStep::kOpen},
                     {"new.txt", FileStep::kCreate}};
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

TEST_F(PosixFilesTest, DeviceIsWrittenInPlace) {
  // /dev/null cannot be replaced, and its directory takes no fresh file.
  ASSERT_TRUE(Replace("/dev/null", "abc").ok());
  struct stat info {};
  ASSERT_EQ(::stat("/dev/null", &info), 0);
  EXPECT_TRUE(S_ISCHR(info.st_mode));
}

TEST_F(PosixFilesTest, FifoIsWrittenInPlace) {
  ASSERT_EQ(::mkfifo(PathOf("pipe").c_str(), 0644), 0);
  const int reader = ::open(PathOf("pipe").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  ASSERT_TRUE(Replace("pipe", "abc").ok());
  char buffer[8] = {};
  EXPECT_EQ(::read(reader, buffer, sizeof buffer), 3);
  ::close(reader);
  EXPECT_EQ(std::string(buffer), "abc");
  struct stat info {};
  ASSERT_EQ(::lstat(PathOf("pipe").c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
  EXPECT_EQ(Names(), std::vector<std::string>{"pipe"});
}

// The DOS name as the POSIX host hands it on: both separators are "/", and
// the code page's bytes are UTF-8.
TEST_F(PosixFilesTest, DosNamesReachTheDisk) {
  ASSERT_EQ(::mkdir(PathOf("sub").c_str(), 0755), 0);
  for (const char* name : {"sub\\back.txt", "sub/fore.txt", "\x84.txt"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(Replace(PathOfDosName(name), "1\r\n").ok());
  }
  EXPECT_EQ(Read("sub/back.txt"), "1\r\n");
  EXPECT_EQ(Read("sub/fore.txt"), "1\r\n");
  EXPECT_EQ(Read("\xC3\xA4.txt"), "1\r\n");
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

TEST(FileErrorOfTest, ErrnoAtEachStep) {
  constexpr FileError k76 = FileError::kPathNotFound;
  constexpr FileError k75 = FileError::kPathFileAccessError;
  constexpr FileError k70 = FileError::kPermissionDenied;
  constexpr FileError k68 = FileError::kDeviceUnavailable;
  constexpr FileError k67 = FileError::kTooManyFiles;
  constexpr FileError k64 = FileError::kBadFileName;
  constexpr FileError k61 = FileError::kDiskFull;
  constexpr FileError k57 = FileError::kDeviceIoError;
  const struct {
    int error;
    const char* name;
    FileError open;
    FileError create;
    FileError write;
  } cases[] = {
      {ENOENT, "ENOENT", k76, k76, k76},
      {ENOTDIR, "ENOTDIR", k76, k76, k76},
      {EACCES, "EACCES", k75, k75, k75},
      {EPERM, "EPERM", k75, k75, k75},
      {EROFS, "EROFS", k75, k75, k75},
      {EISDIR, "EISDIR", k75, k75, k75},
      {EBUSY, "EBUSY", k70, k70, k70},
      {ETXTBSY, "ETXTBSY", k70, k70, k70},
      {EMFILE, "EMFILE", k67, k67, k67},
      {ENFILE, "ENFILE", k67, k67, k67},
      // A full disk while creating is a full directory; while writing out,
      // a full disk.
      {ENOSPC, "ENOSPC", k67, k67, k61},
      {EDQUOT, "EDQUOT", k67, k67, k61},
      {ENAMETOOLONG, "ENAMETOOLONG", k64, k64, k64},
      {EIO, "EIO", k57, k57, k57},
      // Anything else: 67 on opening, 75 on writing out.
      {EINVAL, "EINVAL", k67, k67, k75},
      {EEXIST, "EEXIST", k67, k67, k75},
      // Links without end lead nowhere, as a missing directory does; a
      // device that is not there, or a FIFO no one reads, is unavailable.
      {ELOOP, "ELOOP", k76, k76, k76},
      {ENXIO, "ENXIO", k68, k68, k68},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FileStatus status;
    status.error = c.error;
    status.step = FileStep::kOpen;
    EXPECT_EQ(FileErrorOf(status), c.open);
    status.step = FileStep::kCreate;
    EXPECT_EQ(FileErrorOf(status), c.create);
    status.step = FileStep::kWrite;
    EXPECT_EQ(FileErrorOf(status), c.write);
  }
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
