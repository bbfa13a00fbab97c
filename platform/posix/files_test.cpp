#include "platform/posix/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <fstream>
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

TEST_F(PosixFilesTest, SymbolicLinkIsFollowedAndStaysALink) {
  ASSERT_EQ(::mkdir(PathOf("real").c_str(), 0755), 0);
  Write("real/target.txt", "old");
  ASSERT_EQ(::symlink("real/target.txt", PathOf("link.txt").c_str()), 0);
  ASSERT_TRUE(Replace("link.txt", "new").ok());
  struct stat info {};
  ASSERT_EQ(::lstat(PathOf("link.txt").c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  EXPECT_EQ(Read("real/target.txt"), "new");
  // The fresh file went beside the target, and nothing is left over.
  EXPECT_EQ(Names("real"), std::vector<std::string>{"target.txt"});
  EXPECT_EQ(Names(), (std::vector<std::string>{"link.txt", "real"}));
}

TEST_F(PosixFilesTest, DanglingLinkGetsItsTargetMade) {
  // Opening the link for writing would create the file it points at; the
  // link must not be replaced by a plain file.
  ASSERT_EQ(::mkdir(PathOf("real").c_str(), 0755), 0);
  ASSERT_EQ(::symlink("real/target.txt", PathOf("link.txt").c_str()), 0);
  ASSERT_TRUE(Replace("link.txt", "new").ok());
  struct stat info {};
  ASSERT_EQ(::lstat(PathOf("link.txt").c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  EXPECT_EQ(Read("real/target.txt"), "new");
  EXPECT_EQ(Names("real"), std::vector<std::string>{"target.txt"});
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
      {ELOOP, "ELOOP", k67, k67, k75},
      {ENXIO, "ENXIO", k67, k67, k75},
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
