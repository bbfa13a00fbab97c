// The log's write path with each of its system calls failing in turn, with
// each errno that call can give: the error number, the old log byte for
// byte (or, where the failure leaves another way open, the new one), and no
// stray file. The failures come from a filter of system calls (seccomp) in
// a child process, which the real file code cannot tell from the kernel's.

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/posix/child_process_testing.h"
#include "platform/posix/files.h"

#ifdef __linux__
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

namespace zambrik {
namespace {

/// One system call made to fail: every call of it, or those whose argument
/// `argument` has one of the bits of `bits` set, or is above `above`.
struct Failing {
  long call;
  int error;
  int argument = -1;
  unsigned bits = 0;
  unsigned above = 0;
};

constexpr unsigned kTmpFileBit = 020000000;  // O_TMPFILE without O_DIRECTORY
constexpr unsigned kCreateBit = O_CREAT;

/// Makes the calls of `rules` fail for the rest of this process's life:
/// only in a child.
bool FailCalls(const std::vector<Failing>& rules) {
  std::vector<sock_filter> program;
  for (const Failing& rule : rules) {
    const bool checked = rule.argument >= 0;
    // The call's number, then its argument, then the failure: a mismatch
    // jumps past the rest of this rule.
    const auto rest = static_cast<unsigned char>(checked ? 3 : 1);
    program.push_back(
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)));
    program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K,
                               static_cast<unsigned>(rule.call), 0, rest));
    if (checked) {
      program.push_back(BPF_STMT(
          BPF_LD | BPF_W | BPF_ABS,
          static_cast<unsigned>(offsetof(seccomp_data, args) +
                                8 * static_cast<unsigned>(rule.argument))));
      if (rule.bits != 0) {
        program.push_back(
            BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, rule.bits, 0, 1));
      } else {
        program.push_back(
            BPF_JUMP(BPF_JMP | BPF_JGT | BPF_K, rule.above, 0, 1));
      }
    }
    program.push_back(BPF_STMT(
        BPF_RET | BPF_K,
        SECCOMP_RET_ERRNO | (static_cast<unsigned>(rule.error) & 0xFFFF)));
  }
  program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  const sock_fprog filter{static_cast<unsigned short>(program.size()),
                          program.data()};
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
}

std::vector<std::string> NamesIn(const std::string& directory) {
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(directory.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

/// A fresh directory of plain files, removed with them at the end.
class ScratchDirectory {
 public:
  ScratchDirectory() {
    char pattern[] = "/tmp/zambrik-sweep-XXXXXX";
    if (::mkdtemp(pattern) != nullptr) path_ = pattern;
  }
  ~ScratchDirectory() {
    if (path_.empty()) return;
    for (const std::string& name : NamesIn(path_)) {
      ::unlink((path_ + "/" + name).c_str());
    }
    ::rmdir(path_.c_str());
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in),
                     std::istreambuf_iterator<char>());
}

constexpr char kOld[] = "old content\r\n";
constexpr char kAttribute[] = "user.zambrik-test";
constexpr char kNew[] = "new\r\n";
/// In place, a failing cut leaves the new bytes over the old ones.
const std::string kNewOverOld =
    std::string(kNew) + std::string(kOld).substr(sizeof kNew - 1);

/// How the log is written.
enum class Placement {
  kUnnamed,      // a fresh file without a name (O_TMPFILE)
  kNamed,        // a fresh file with a name: O_TMPFILE refused as unsupported
  kInPlace,      // the log has another link
  kThroughLink,  // the log's name is a symbolic link to it
};

struct SweepCase {
  const char* call_name;
  Failing failing;
  const char* error_name;
  Placement placement;
  FileError expected;
  /// What the log holds afterwards: the old content unless the failure
  /// left another way open, or came after the new bytes were in.
  std::string left = kOld;
};

#define CALL(name) #name, __NR_##name
// A 32-bit system's C library gives an owner and a size with the calls
// that take 32-bit user ids and 64-bit sizes.
#ifdef __NR_fchown32
#define FCHOWN "fchown", __NR_fchown32
#else
#define FCHOWN CALL(fchown)
#endif
#ifdef __NR_ftruncate64
#define FTRUNCATE "ftruncate", __NR_ftruncate64
#else
#define FTRUNCATE CALL(ftruncate)
#endif
/// One errno of a failing call, and what it must lead to.
struct Failure {
  int error;
  const char* error_name;
  FileError expected;
  std::string left = kOld;
};
using Failures = std::vector<Failure>;

std::vector<SweepCase> Cases() {
  std::vector<SweepCase> cases;
  // Each of `failures` in turn, of the call `call` (with its argument
  // `argument` as in Failing) in the placement `placement`.
  const auto add = [&](const char* call_name, long call, Placement placement,
                       const Failures& failures, int argument = -1,
                       unsigned bits = 0, unsigned above = 0) {
    for (const Failure& f : failures) {
      cases.push_back(SweepCase{call_name,
                                Failing{call, f.error, argument, bits, above},
                                f.error_name, placement, f.expected, f.left});
    }
  };
  constexpr FileError k57 = FileError::kDeviceIoError;
  constexpr FileError k61 = FileError::kDiskFull;
  constexpr FileError k64 = FileError::kBadFileName;
  constexpr FileError k67 = FileError::kTooManyFiles;
  constexpr FileError k68 = FileError::kDeviceUnavailable;
  constexpr FileError k70 = FileError::kPermissionDenied;
  constexpr FileError k75 = FileError::kPathFileAccessError;
  constexpr FileError k76 = FileError::kPathNotFound;
  constexpr FileError kOk = FileError::kNone;
  constexpr Placement kEveryPlacement[] = {
      Placement::kUnnamed, Placement::kNamed, Placement::kInPlace,
      Placement::kThroughLink};
  constexpr Placement kFreshFile[] = {Placement::kUnnamed, Placement::kNamed};
  constexpr Placement kInPlace[] = {Placement::kInPlace,
                                    Placement::kThroughLink};
#define E(e) e, #e
  // Opening the log itself, the first open of the path: for every placement.
  for (const Placement placement : kEveryPlacement) {
    add(CALL(openat), placement,
        {{E(EACCES), k75},
         {E(EPERM), k75},
         {E(EROFS), k75},
         {E(EMFILE), k67},
         {E(ENFILE), k67},
         {E(ENOSPC), k67},
         {E(EDQUOT), k67},
         {E(EIO), k57},
         {E(ENXIO), k68},
         {E(ELOOP), k76},
         {E(ETXTBSY), k70},
         {E(EBUSY), k70},
         {E(ENAMETOOLONG), k64},
         {E(ENOENT), k76},
         {E(ENOMEM), k67}});
  }
  // Making the fresh file: without a name, then with one. A directory that
  // takes no new file leaves the log to be written in place; one without
  // files that have no name, the fresh file with a name.
  for (const Placement placement : kFreshFile) {
    add(CALL(openat), placement,
        {{E(EACCES), kOk, kNew},
         {E(EPERM), kOk, kNew},
         {E(EROFS), kOk, kNew},
         {E(EMFILE), k67},
         {E(ENFILE), k67},
         {E(ENOSPC), k67},
         {E(EDQUOT), k67},
         {E(EIO), k57},
         {E(ENOMEM), k67}},
        2, placement == Placement::kUnnamed ? kTmpFileBit : kCreateBit);
  }
  add(CALL(openat), Placement::kUnnamed,
      {{E(EOPNOTSUPP), kOk, kNew}, {E(EISDIR), kOk, kNew}}, 2, kTmpFileBit);
  for (const Placement placement : kFreshFile) {
    // Its owner, where the log has another (as the superuser): one that
    // cannot be given leaves the log to be written in place.
    if (::geteuid() == 0) {
      add(FCHOWN, placement,
          {{E(EPERM), kOk, kNew},
           {E(EIO), k57},
           {E(EROFS), k75},
           {E(ENOMEM), k67}});
    }
    add(CALL(fchmod), placement,
        {{E(EPERM), k75}, {E(EIO), k57}, {E(EROFS), k75}, {E(ENOMEM), k67}});
    add(CALL(fsync), placement,
        {{E(EIO), k57},
         {E(ENOSPC), k61},
         {E(EDQUOT), k61},
         {E(EROFS), k75},
         // A file that cannot be synced at all (a pipe's, some devices').
         {E(EINVAL), kOk, kNew}});
    // The rename in the held directory. (A kernel with renameat2 alone,
    // such as riscv64's, has the C library call that instead.)
#ifdef __NR_renameat
    add(CALL(renameat), placement,
        {{E(EIO), k57},
         {E(ENOSPC), k61},
         {E(EDQUOT), k61},
         {E(EACCES), k75},
         {E(EPERM), k75},
         {E(EBUSY), k70},
         {E(EROFS), k75},
         {E(EXDEV), k75},
         {E(EMLINK), k75}});
#endif
    // A file system without locks: no run can take the fresh file away
    // either.
    add(CALL(flock), placement,
        {{E(ENOLCK), kOk, kNew}, {E(EINTR), kOk, kNew}});
    // The old log's extended attributes: a fresh file that cannot have them
    // leaves the log to be written in place; a failure to read them is the
    // failure of the opening.
    add(CALL(flistxattr), placement, {{E(EIO), k57}, {E(ENOMEM), k67}});
    add(CALL(fgetxattr), placement, {{E(EIO), k57}, {E(ENOMEM), k67}});
    add(CALL(fsetxattr), placement,
        {{E(EPERM), kOk, kNew},
         {E(EOPNOTSUPP), kOk, kNew},
         {E(ENOSPC), kOk, kNew},
         {E(EDQUOT), kOk, kNew},
         {E(EIO), k57},
         {E(ENOMEM), k67}});
    // The listing of the directory for strays: without it, none are looked
    // for.
    add(CALL(getdents64), placement,
        {{E(EIO), kOk, kNew}, {E(ENOMEM), kOk, kNew}});
  }
  // What the opened log is comes from the opened file: a failure to tell is
  // the opening's. (A 32-bit system's C library asks with another call,
  // fstatat64 or statx.)
#ifdef __NR_newfstatat
  for (const Placement placement : kEveryPlacement) {
    add(CALL(newfstatat), placement, {{E(EIO), k57}, {E(ENOMEM), k67}});
  }
#endif
  // Naming the file without a name.
  add(CALL(linkat), Placement::kUnnamed,
      {{E(EIO), k57},
       {E(ENOSPC), k61},
       {E(EDQUOT), k61},
       {E(EMLINK), k75},
       {E(EPERM), k75},
       {E(EACCES), k75},
       {E(EROFS), k75},
       // Every name taken, or neither /proc nor AT_EMPTY_PATH.
       {E(EEXIST), k75},
       {E(ENOENT), k76}});
  // Closing the fresh file with a name before its rename; the one without
  // is closed after it, when the content is in place and synced.
  add(CALL(close), Placement::kNamed,
      {{E(EIO), k57}, {E(ENOSPC), k61}, {E(EDQUOT), k61}, {E(EINTR), k75}}, 0,
      0, 2);
  add(CALL(close), Placement::kUnnamed, {{E(EIO), kOk, kNew}}, 0, 0, 2);
  // Writing the bytes out, to the fresh file or over the old ones: nothing
  // of the log is lost. Standard output and error still work.
  for (const Placement placement : kEveryPlacement) {
    add(CALL(write), placement,
        {{E(ENOSPC), k61},
         {E(EDQUOT), k61},
         {E(EIO), k57},
         {E(EFBIG), k75},
         {E(EPERM), k75}},
        0, 0, 2);
  }
  // In place, the cut comes after the new bytes are in.
  for (const Placement placement : kInPlace) {
    add(FTRUNCATE, placement,
        {{E(EIO), k57, kNewOverOld},
         {E(EPERM), k75, kNewOverOld},
         {E(EFBIG), k75, kNewOverOld}});
    add(CALL(close), placement, {{E(EIO), k57, kNew}}, 0, 0, 2);
  }
#undef E
  return cases;
}
#undef FTRUNCATE
#undef FCHOWN
#undef CALL

const char* PlacementName(Placement placement) {
  switch (placement) {
    case Placement::kUnnamed:
      return "without a name";
    case Placement::kNamed:
      return "with a name";
    case Placement::kInPlace:
      return "in place";
    case Placement::kThroughLink:
      return "through a link";
  }
  return "";
}

// As the superuser, whose log is another's, and as 'nobody', whose log is
// its own: to both the same failures give the same numbers.
TEST(PosixFilesFaultSweep, EachCallFailsWithEachErrnoInTurn) {
  int run = 0;
  for (const bool as_nobody : {false, true}) {
    if (as_nobody && ::geteuid() != 0) break;
    for (const SweepCase& c : Cases()) {
      // Only another's log has its owner given.
      if (as_nobody && std::string(c.call_name) == "fchown") continue;
      SCOPED_TRACE(std::string(c.call_name) + " " + c.error_name + ", " +
                   PlacementName(c.placement) +
                   (as_nobody ? ", as nobody" : ""));
      ScratchDirectory scratch;
      ASSERT_FALSE(scratch.path().empty());
      const std::string log = scratch.path() + "/log.txt";
      std::vector<std::string> names = {"log.txt"};
      if (c.placement == Placement::kThroughLink) {
        // What follows goes through the link to the file.
        ASSERT_EQ(::symlink("target.txt", log.c_str()), 0);
        names.push_back("target.txt");
      }
      std::ofstream(log, std::ios::binary) << kOld;
      ASSERT_EQ(::chmod(log.c_str(), 0644), 0);
      // An attribute that a replacement must keep.
      ASSERT_EQ(::setxattr(log.c_str(), kAttribute, "kept", 4, 0), 0)
          << std::strerror(errno);
      if (c.placement == Placement::kInPlace) {
        ASSERT_EQ(::link(log.c_str(), (scratch.path() + "/other.txt").c_str()),
                  0);
        names.push_back("other.txt");
      }
      if (::geteuid() == 0) {
        // As the superuser the log is another's, so that its owner is given;
        // 'nobody' gets the directory and the log.
        ASSERT_EQ(::chown(log.c_str(), 65534, 65534), 0);
        if (as_nobody) {
          ASSERT_EQ(::chown(scratch.path().c_str(), 65534, 65534), 0);
        }
      }
      RunInChild(
          [&] {
            if (as_nobody) {
              ASSERT_EQ(::setgroups(0, nullptr), 0);
              ASSERT_EQ(::setgid(65534), 0);
              ASSERT_EQ(::setuid(65534), 0);
            }
            std::vector<Failing> rules = {c.failing};
            if (c.placement == Placement::kNamed) {
              rules.push_back(Failing{__NR_openat, EOPNOTSUPP, 2, kTmpFileBit});
            }
            if (!FailCalls(rules)) {
              std::fflush(nullptr);
              ::_exit(kChildCannotRun);
            }
            PosixFiles files(scratch.path());
            OutputFileId id = -1;
            FileStatus status = files.Begin("log.txt", &id);
            if (status.ok()) status = files.Write(id, kNew);
            if (status.ok()) {
              status = files.Commit(id);
            } else if (id >= 0) {
              files.Abandon(id);
            }
            EXPECT_EQ(static_cast<int>(FileErrorOf(status)),
                      static_cast<int>(c.expected))
                << "errno " << status.error;
          },
          "no system call filter here");
      EXPECT_EQ(ReadFile(log), c.left);
      EXPECT_EQ(NamesIn(scratch.path()), names);
      char value[8] = {};
      EXPECT_EQ(::getxattr(log.c_str(), kAttribute, value, sizeof value), 4);
      EXPECT_STREQ(value, "kept");
      ++run;
    }
  }
  EXPECT_GT(run, 100);
}

/// Ends the process as a real run's handler of SIGTERM does.
void EndAsTerminated(int) { ::_exit(128 + SIGTERM); }

// A SIGTERM that comes while the log is written in place waits for the end
// of the write. Where a step then fails, the run ends with that step's
// error: its status must not claim, as 128 + 15 would, that the old log is
// as it was, once new bytes went over it. Without a failure the run ends as
// one that completed its work.
TEST(PosixFilesFaultSweep, InPlaceStepFailingWithASignalPending) {
#ifdef __NR_fcntl64
  constexpr long kFcntl = __NR_fcntl64;
#else
  constexpr long kFcntl = __NR_fcntl;
#endif
#ifdef __NR_ftruncate64
  constexpr long kFtruncate = __NR_ftruncate64;
#else
  constexpr long kFtruncate = __NR_ftruncate;
#endif
  constexpr unsigned kAboveFileFlags = F_SETLKW;  // the record locks above
  const struct {
    const char* step;
    Failing failing;
    int status;
    std::string left;
  } cases[] = {
      {"nothing", Failing{__NR_getppid, EIO}, 0, kNew},
      {"the lock", Failing{kFcntl, ENOLCK, 1, 0, kAboveFileFlags}, 0, kNew},
      {"the write", Failing{__NR_write, EIO, 0, 0, 2}, 57, kOld},
      {"the write", Failing{__NR_write, ENOSPC, 0, 0, 2}, 61, kOld},
      {"the cut", Failing{kFtruncate, EIO, -1}, 57, kNewOverOld},
      {"the cut", Failing{kFtruncate, EPERM, -1}, 75, kNewOverOld},
      {"the close", Failing{__NR_close, EIO, 0, 0, 2}, 57, kNew},
  };
  for (const bool through_link : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.step) +
                   (through_link ? ", through a link" : ", with links"));
      ScratchDirectory scratch;
      ASSERT_FALSE(scratch.path().empty());
      const std::string log = scratch.path() + "/log.txt";
      std::vector<std::string> names = {"log.txt", "other.txt"};
      if (through_link) {
        ASSERT_EQ(::symlink("other.txt", log.c_str()), 0);
        std::ofstream(scratch.path() + "/other.txt", std::ios::binary) << kOld;
      } else {
        std::ofstream(log, std::ios::binary) << kOld;
        ASSERT_EQ(::link(log.c_str(), (scratch.path() + "/other.txt").c_str()),
                  0);
      }
      std::fflush(nullptr);
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        ::signal(SIGTERM, &EndAsTerminated);
        PosixFiles files(scratch.path(), PosixFiles::AfterCommit::kHoldSignals);
        OutputFileId id = -1;
        if (!files.Begin("log.txt", &id).ok()) ::_exit(1);
        // The write's signals are held from its start: the SIGTERM waits.
        if (!files.Write(id, "").ok()) ::_exit(2);
        ::kill(::getpid(), SIGTERM);
        if (!FailCalls({c.failing})) ::_exit(kChildCannotRun);
        FileStatus status = files.Write(id, kNew);
        if (status.ok()) {
          status = files.Commit(id);
        } else {
          files.Abandon(id);
        }
        ::_exit(static_cast<int>(FileErrorOf(status)));
      }
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFEXITED(status));
      if (WEXITSTATUS(status) == kChildCannotRun) {
        GTEST_SKIP() << "no system call filter here";
      }
      EXPECT_EQ(WEXITSTATUS(status), c.status);
      EXPECT_EQ(ReadFile(scratch.path() + "/other.txt"), c.left);
      EXPECT_EQ(NamesIn(scratch.path()), names);
    }
  }
}

}  // namespace
}  // namespace zambrik
#endif
