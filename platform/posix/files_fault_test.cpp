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
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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
constexpr char kNew[] = "new\r\n";
/// In place, a failing cut leaves the new bytes over the old ones.
const std::string kNewOverOld =
    std::string(kNew) + std::string(kOld).substr(sizeof kNew - 1);

/// How the log is written.
enum class Way {
  kUnnamed,  // a fresh file without a name (O_TMPFILE)
  kNamed,    // a fresh file with a name: O_TMPFILE refused as unsupported
  kInPlace,  // the log has another link
};

struct SweepCase {
  const char* call_name;
  Failing failing;
  const char* error_name;
  Way way;
  FileError expected;
  /// What the log holds afterwards: the old content unless the failure
  /// left another way open, or came after the new bytes were in.
  std::string left = kOld;
};

#define CALL(name) #name, __NR_##name
std::vector<SweepCase> Cases() {
  std::vector<SweepCase> cases;
  const auto add = [&](const char* call_name, long call, int error,
                       const char* error_name, Way way, FileError expected,
                       std::string left = kOld, int argument = -1,
                       unsigned bits = 0, unsigned above = 0) {
    cases.push_back(SweepCase{call_name,
                              Failing{call, error, argument, bits, above},
                              error_name, way, expected, std::move(left)});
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
#define E(e) e, #e
  // Opening the log itself, the first open of the path: for every way.
  for (const Way way : {Way::kUnnamed, Way::kNamed, Way::kInPlace}) {
    const struct {
      int error;
      const char* name;
      FileError expected;
    } opens[] = {{E(EACCES), k75},       {E(EPERM), k75},   {E(EROFS), k75},
                 {E(EMFILE), k67},       {E(ENFILE), k67},  {E(ENOSPC), k67},
                 {E(EDQUOT), k67},       {E(EIO), k57},     {E(ENXIO), k68},
                 {E(ELOOP), k76},        {E(ETXTBSY), k70}, {E(EBUSY), k70},
                 {E(ENAMETOOLONG), k64}, {E(ENOENT), k76},  {E(ENOMEM), k67}};
    for (const auto& o : opens) {
      add(CALL(openat), o.error, o.name, way, o.expected);
    }
  }
  // Making the fresh file: without a name, then with one. A directory that
  // takes no new file leaves the log to be written in place; one without
  // files that have no name, the fresh file with a name.
  for (const Way way : {Way::kUnnamed, Way::kNamed}) {
    const unsigned bits = way == Way::kUnnamed ? kTmpFileBit : kCreateBit;
    const struct {
      int error;
      const char* name;
      FileError expected;
    } makes[] = {{E(EACCES), kOk}, {E(EPERM), kOk},  {E(EROFS), kOk},
                 {E(EMFILE), k67}, {E(ENFILE), k67}, {E(ENOSPC), k67},
                 {E(EDQUOT), k67}, {E(EIO), k57},    {E(ENOMEM), k67}};
    for (const auto& m : makes) {
      add(CALL(openat), m.error, m.name, way, m.expected,
          m.expected == kOk ? kNew : kOld, 2, bits);
    }
  }
  add(CALL(openat), E(EOPNOTSUPP), Way::kUnnamed, kOk, kNew, 2, kTmpFileBit);
  add(CALL(openat), E(EISDIR), Way::kUnnamed, kOk, kNew, 2, kTmpFileBit);
  for (const Way way : {Way::kUnnamed, Way::kNamed}) {
    // Its owner, where the log has another (as the superuser): one that
    // cannot be given leaves the log to be written in place.
    if (::geteuid() == 0) {
      add(CALL(fchown), E(EPERM), way, kOk, kNew);
      add(CALL(fchown), E(EIO), way, k57);
      add(CALL(fchown), E(EROFS), way, k75);
      add(CALL(fchown), E(ENOMEM), way, k67);
    }
    add(CALL(fchmod), E(EPERM), way, k75);
    add(CALL(fchmod), E(EIO), way, k57);
    add(CALL(fchmod), E(EROFS), way, k75);
    add(CALL(fchmod), E(ENOMEM), way, k67);
    add(CALL(fsync), E(EIO), way, k57);
    add(CALL(fsync), E(ENOSPC), way, k61);
    add(CALL(fsync), E(EDQUOT), way, k61);
    add(CALL(fsync), E(EROFS), way, k75);
    // A file that cannot be synced at all (a pipe's, some devices').
    add(CALL(fsync), E(EINVAL), way, kOk, kNew);
#ifdef __NR_rename
    // The C library's rename is the rename call where the system has it.
    add(CALL(rename), E(EIO), way, k57);
    add(CALL(rename), E(ENOSPC), way, k61);
    add(CALL(rename), E(EDQUOT), way, k61);
    add(CALL(rename), E(EACCES), way, k75);
    add(CALL(rename), E(EPERM), way, k75);
    add(CALL(rename), E(EBUSY), way, k70);
    add(CALL(rename), E(EROFS), way, k75);
    add(CALL(rename), E(EXDEV), way, k75);
    add(CALL(rename), E(EMLINK), way, k75);
#endif
  }
  // Naming the file without a name.
  add(CALL(linkat), E(EIO), Way::kUnnamed, k57);
  add(CALL(linkat), E(ENOSPC), Way::kUnnamed, k61);
  add(CALL(linkat), E(EDQUOT), Way::kUnnamed, k61);
  add(CALL(linkat), E(EMLINK), Way::kUnnamed, k75);
  add(CALL(linkat), E(EPERM), Way::kUnnamed, k75);
  add(CALL(linkat), E(EACCES), Way::kUnnamed, k75);
  add(CALL(linkat), E(EROFS), Way::kUnnamed, k75);
  // Every name taken, or neither /proc nor AT_EMPTY_PATH.
  add(CALL(linkat), E(EEXIST), Way::kUnnamed, k75);
  add(CALL(linkat), E(ENOENT), Way::kUnnamed, k76);
  // Closing the fresh file with a name before its rename; the one without
  // is closed after it, when the content is in place and synced.
  add(CALL(close), E(EIO), Way::kNamed, k57, kOld, 0, 0, 2);
  add(CALL(close), E(ENOSPC), Way::kNamed, k61, kOld, 0, 0, 2);
  add(CALL(close), E(EDQUOT), Way::kNamed, k61, kOld, 0, 0, 2);
  add(CALL(close), E(EINTR), Way::kNamed, k75, kOld, 0, 0, 2);
  add(CALL(close), E(EIO), Way::kUnnamed, kOk, kNew, 0, 0, 2);
  // Writing the bytes out, to the fresh file or over the old ones: nothing
  // of the log is lost. Standard output and error still work.
  for (const Way way : {Way::kUnnamed, Way::kNamed, Way::kInPlace}) {
    add(CALL(write), E(ENOSPC), way, k61, kOld, 0, 0, 2);
    add(CALL(write), E(EDQUOT), way, k61, kOld, 0, 0, 2);
    add(CALL(write), E(EIO), way, k57, kOld, 0, 0, 2);
    add(CALL(write), E(EFBIG), way, k75, kOld, 0, 0, 2);
    add(CALL(write), E(EPERM), way, k75, kOld, 0, 0, 2);
  }
  // In place, the cut comes after the new bytes are in.
  add(CALL(ftruncate), E(EIO), Way::kInPlace, k57, kNewOverOld);
  add(CALL(ftruncate), E(EPERM), Way::kInPlace, k75, kNewOverOld);
  add(CALL(ftruncate), E(EFBIG), Way::kInPlace, k75, kNewOverOld);
  add(CALL(close), E(EIO), Way::kInPlace, k57, kNew, 0, 0, 2);
#undef E
  return cases;
}
#undef CALL

const char* WayName(Way way) {
  switch (way) {
    case Way::kUnnamed:
      return "without a name";
    case Way::kNamed:
      return "with a name";
    case Way::kInPlace:
      return "in place";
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
                   WayName(c.way) + (as_nobody ? ", as nobody" : ""));
      ScratchDirectory scratch;
      ASSERT_FALSE(scratch.path().empty());
      const std::string log = scratch.path() + "/log.txt";
      std::ofstream(log, std::ios::binary) << kOld;
      ASSERT_EQ(::chmod(log.c_str(), 0644), 0);
      std::vector<std::string> names = {"log.txt"};
      if (c.way == Way::kInPlace) {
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
            if (c.way == Way::kNamed) {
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
      ++run;
    }
  }
  EXPECT_GT(run, 100);
}

}  // namespace
}  // namespace zambrik
#endif
