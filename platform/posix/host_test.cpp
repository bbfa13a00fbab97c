// The real host in a child process of the test, in a session of its own
// with no controlling terminal, so that it never touches the terminal the
// tests may have been started from.

#include "platform/posix/host.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "platform/posix/child_process_testing.h"

namespace zambrik {
namespace {

char kProgram[] = "zambrik";
char* kArguments[] = {kProgram, nullptr};
char* kEnvironment[] = {nullptr};

/// In the child: leaves the test's session, and with it any terminal.
void LeaveTheTerminal() {
  ASSERT_GE(::setsid(), 0) << std::strerror(errno);
  ASSERT_LT(::open("/dev/tty", O_RDWR | O_NOCTTY), 0);
}

// A handler must leave errno as the interrupted code had it. Standard output
// is a pipe without a reader, so the screen state the handlers write fails
// (EPIPE; the SIGPIPE of a write of its own ends nothing) and would change
// errno.
TEST(PosixHost, SignalHandlersKeepErrno) {
  for (const int signal : {SIGCONT, SIGTSTP}) {
    SCOPED_TRACE(signal);
    RunInChild([signal] {
      LeaveTheTerminal();
      int pipe_ends[2];
      ASSERT_EQ(::pipe(pipe_ends), 0);
      ::close(pipe_ends[0]);
      const int test_output = ::dup(STDOUT_FILENO);
      ::dup2(pipe_ends[1], STDOUT_FILENO);
      int errno_after = 0;
      {
        PosixHost host(1, kArguments, kEnvironment);
        host.StartScreen();  // the screen is in use: the handlers write
        errno = ERANGE;
        // The stop is discarded: the child leads an orphaned process group.
        ::raise(signal);
        errno_after = errno;
      }
      ::dup2(test_output, STDOUT_FILENO);
      EXPECT_EQ(errno_after, ERANGE);
    });
  }
}

// At the prompt without a controlling terminal no key can ever come: the
// key poll's rest ends the run as a hang-up would, with 129, where it would
// otherwise sleep on, a second at a time, for ever.
TEST(PosixHost, PromptWithoutATerminalEndsAsAHangUp) {
  RunInChild([] {
    LeaveTheTerminal();
    const pid_t prompt = ::fork();
    ASSERT_GE(prompt, 0) << std::strerror(errno);
    if (prompt == 0) {
      PosixHost host(1, kArguments, kEnvironment);
      PcKey key;
      if (!host.ReadKey(&key)) host.WaitBrieflyForKey();
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(prompt, &status, 0), prompt);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGHUP);
  });
}

// The screen model counts rows and columns in 16 bits, and its column goes
// one past the last while a wrap is pending: a larger terminal shows the
// part the model holds. A terminal that tells no usable size is taken as
// 25 x 80.
TEST(PosixHost, ScreenSizeIsCappedToWhatTheModelHolds) {
  const struct {
    unsigned short rows;
    unsigned short columns;
    std::int16_t screen_rows;
    std::int16_t screen_width;
  } kCases[] = {
      {24, 80, 24, 80},       {0, 0, 25, 80},
      {1, 80, 25, 80},        {50, 32766, 50, 32766},
      {50, 32767, 50, 32766}, {65535, 65535, 32767, 32766},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.rows) + " x " + std::to_string(c.columns));
    RunInChild([&c] {
      LeaveTheTerminal();
      winsize size{};
      size.ws_row = c.rows;
      size.ws_col = c.columns;
      int master = -1;
      int slave = -1;
      ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, &size), 0);
      // Opening it did not make it the child's terminal.
      ASSERT_LT(::open("/dev/tty", O_RDWR | O_NOCTTY), 0);
      const int test_output = ::dup(STDOUT_FILENO);
      ::dup2(slave, STDOUT_FILENO);
      ScreenGeometry geometry;
      {
        PosixHost host(1, kArguments, kEnvironment);
        geometry = host.StartScreen();
      }
      ::dup2(test_output, STDOUT_FILENO);
      EXPECT_EQ(geometry.rows, c.screen_rows);
      EXPECT_EQ(geometry.width, c.screen_width);
      // No answer to the cursor report: column 1 of the last row.
      EXPECT_EQ(geometry.cursor.row, c.screen_rows);
      EXPECT_EQ(geometry.cursor.column, 1);
    });
  }
}

/// The exit status of a child process that runs `run`, or 1000 + the
/// signal that ended it.
int StatusOfChild(const std::function<void()>& run) {
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    run();
    ::_exit(200);
  }
  int status = 0;
  EXPECT_EQ(::waitpid(child, &status, 0), child);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

std::string ContentOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in),
                     std::istreambuf_iterator<char>());
}

// The exit status tells what became of the log: a terminating signal before
// the new content is in ends the run with 128 + its number and leaves the
// old log; one after it, held until the end, with 0 and the new log. In
// place, the new content is on its way from the first byte.
TEST(PosixHost, SignalAfterTheLogIsInPlaceEndsWithZero) {
  enum class At { kBeforeWrite, kBeforeCommit, kAfterCommit };
  const struct {
    const char* name;
    At at;
    bool in_place;      // the log has a second link
    bool commit_fails;  // a directory took the log's place meanwhile
    int status;
    const char* left;
  } cases[] = {
      {"before the write", At::kBeforeWrite, false, false, 128 + SIGTERM,
       "old\r\n"},
      {"before the commit", At::kBeforeCommit, false, false, 128 + SIGTERM,
       "old\r\n"},
      {"after the commit", At::kAfterCommit, false, false, 0, "new\r\n"},
      {"in place, before the write", At::kBeforeWrite, true, false,
       128 + SIGTERM, "old\r\n"},
      {"in place, before the commit", At::kBeforeCommit, true, false, 0,
       "new\r\n"},
      {"in place, after the commit", At::kAfterCommit, true, false, 0,
       "new\r\n"},
      {"after a commit that failed", At::kAfterCommit, false, true,
       128 + SIGTERM, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    char pattern[] = "/tmp/zambrik-host-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string directory = pattern;
    const std::string log = directory + "/log.txt";
    std::ofstream(log, std::ios::binary) << "old\r\n";
    if (c.in_place) {
      ASSERT_EQ(::link(log.c_str(), (directory + "/other.txt").c_str()), 0);
    }
    const int status = StatusOfChild([&] {
      if (::setsid() < 0 || ::chdir(directory.c_str()) != 0) ::_exit(201);
      PosixHost host(1, kArguments, kEnvironment);
      OutputFileId id = -1;
      if (host.BeginOutputFile("log.txt", &id) != FileError::kNone) {
        ::_exit(202);
      }
      if (c.at == At::kBeforeWrite) ::raise(SIGTERM);
      if (host.WriteOutputFile(id, "new\r\n") != FileError::kNone) {
        ::_exit(203);
      }
      if (c.at == At::kBeforeCommit) ::raise(SIGTERM);
      if (c.commit_fails) {
        ::unlink(log.c_str());
        ::mkdir(log.c_str(), 0700);
      }
      const bool committed = host.CommitOutputFile(id) == FileError::kNone;
      if (committed == c.commit_fails) ::_exit(204);
      if (c.at == At::kAfterCommit) ::raise(SIGTERM);
      host.EndProcess(0);
    });
    EXPECT_EQ(status, c.status);
    if (c.left != nullptr) {
      EXPECT_EQ(ContentOf(log), c.left);
    } else {
      struct stat info {};
      EXPECT_EQ(::stat(log.c_str(), &info), 0);
      EXPECT_TRUE(S_ISDIR(info.st_mode));
      ::rmdir(log.c_str());
    }
    ::unlink(log.c_str());
    ::unlink((directory + "/other.txt").c_str());
    EXPECT_EQ(::rmdir(directory.c_str()), 0) << "a stray file is left";
  }
}

// A write in place that fails within the line has changed the old content:
// the run ends with the error's number, never as a signal would end one
// that left the old log whole.
TEST(PosixHost, SignalAfterAFailedWriteInPlaceEndsWithTheError) {
  char pattern[] = "/tmp/zambrik-host-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::string directory = pattern;
  const std::string log = directory + "/log.txt";
  std::ofstream(log, std::ios::binary) << "old content\r\n";
  ASSERT_EQ(::link(log.c_str(), (directory + "/other.txt").c_str()), 0);
  const int status = StatusOfChild([&] {
    if (::setsid() < 0 || ::chdir(directory.c_str()) != 0) ::_exit(201);
    // The file may grow to 5 bytes: the write stops within the line.
    const rlimit limit{5, 5};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(202);
    PosixHost host(1, kArguments, kEnvironment);
    OutputFileId id = -1;
    if (host.BeginOutputFile("log.txt", &id) != FileError::kNone) ::_exit(203);
    const FileError error = host.WriteOutputFile(id, "new line\r\n");
    if (error == FileError::kNone) ::_exit(204);
    ::raise(SIGTERM);
    host.AbandonOutputFile(id);
    host.EndProcess(static_cast<int>(error));
  });
  EXPECT_EQ(status, static_cast<int>(FileError::kPathFileAccessError));
  EXPECT_EQ(ContentOf(log), "new lontent\r\n");
  ::unlink(log.c_str());
  ::unlink((directory + "/other.txt").c_str());
  EXPECT_EQ(::rmdir(directory.c_str()), 0);
}

/// `entries` as the process's environment, null-ended, for a host.
struct ProcessEnvironment {
  explicit ProcessEnvironment(std::vector<std::string> given)
      : entries(std::move(given)) {
    for (std::string& entry : entries) pointers.push_back(entry.data());
    pointers.push_back(nullptr);
  }
  std::vector<std::string> entries;
  std::vector<char*> pointers;
};

// The entry named CMDLINE goes first, the user's or the host's own, and the
// others follow in their order, those that merely hold the word among them.
TEST(PosixHost, EnvironmentHasTheCmdlineEntryFirst) {
  const struct {
    const char* name;
    std::vector<std::string> entries;
    std::vector<std::string> seen;  // decoded
  } kCases[] = {
      {"none: the host's own",
       {"PATH=/bin", "HOME=/"},
       {"CMDLINE=zambrik 3+4", "PATH=/bin", "HOME=/"}},
      {"no environment", {}, {"CMDLINE=zambrik 3+4"}},
      {"the user's, from among the others",
       {"A=1", "CMDLINE=calc 1+1", "B=2"},
       {"CMDLINE=calc 1+1", "A=1", "B=2"}},
      {"the user's, last", {"A=1", "CMDLINE=calc"}, {"CMDLINE=calc", "A=1"}},
      {"the user's, empty", {"A=1", "CMDLINE="}, {"CMDLINE=", "A=1"}},
      {"two of the user's: the first",
       {"CMDLINE=a", "X=1", "CMDLINE=b"},
       {"CMDLINE=a", "X=1", "CMDLINE=b"}},
      {"names that hold the word are others",
       {"JOB_CMDLINE=/home/me/notes --fast", "GRUB_CMDLINE_LINUX=quiet splash",
        "XCMDLINEX=x", "PATH=/opt/CMDLINE/bin", "cmdline=y", "CMDLINE",
        "CMDLINEX=z"},
       {"CMDLINE=zambrik 3+4", "JOB_CMDLINE=/home/me/notes --fast",
        "GRUB_CMDLINE_LINUX=quiet splash", "XCMDLINEX=x",
        "PATH=/opt/CMDLINE/bin", "cmdline=y", "CMDLINE", "CMDLINEX=z"}},
      {"the user's behind them",
       {"JOB_CMDLINE=j", "CMDLINE=z\xC3\xA4hl 1"},
       {"CMDLINE=z\x84hl 1", "JOB_CMDLINE=j"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    RunInChild([&c] {
      LeaveTheTerminal();
      ProcessEnvironment environment(c.entries);
      char command[] = "3+4";
      char* arguments[] = {kProgram, command, nullptr};
      const PosixHost host(2, arguments, environment.pointers.data());
      std::vector<std::string> seen;
      for (std::size_t i = 0; i < host.EnvironmentCount(); ++i) {
        seen.push_back(host.EnvironmentAt(i));
      }
      EXPECT_EQ(seen, c.seen);
    });
  }
}

// The search runs on the entries' UTF-8 as the process got them, none
// decoded; it finds what the search on the decoded entries finds, whatever
// the other bytes: characters of code page 437 and others, bytes that are
// no UTF-8, the word cut by them, the CMDLINE entry first and the user's
// not in its old place.
TEST(PosixHost, EnvironmentSearchFindsWhatTheDecodedEntriesHold) {
  const struct {
    std::vector<std::string> entries;
    std::string word;
    std::size_t from;
    std::size_t found;  // as an index of EnvironmentAt
  } kCases[] = {
      {{"A=1", "B=CMDLINE", "CMDLINE=x"}, "CMDLINE", 0, 0},
      {{"A=1", "B=CMDLINE", "CMDLINE=x"}, "CMDLINE", 1, 2},
      {{"A=1", "B=CMDLINE", "CMDLINE=x"}, "CMDLINE", 3, 3},
      {{"A=1", "CMDLINE=x", "B=CMDLINE"}, "CMDLINE", 1, 2},
      {{"A=1", "CMDLINE=x", "B=CMDLINE"}, "=x", 1, 3},
      {{"A=1", "CMDLINE=x", "B=2"}, "B=", 0, 2},
      {{"CMDLINE=x", "A=1"}, "A=", 0, 1},
      {{"A=\xC3\xA4"
        "CMDLINE\xE2\x82\xAC"},
       "CMDLINE",
       1,
       1},
      {{"A=CMD\xC3\xA4LINE", "B=CMD\xFFLINE", "C=cmdline"}, "CMDLINE", 1, 4},
      {{"A=\xC3"
        "CMDLINE",
        "B=\xF0\x9F\x98\x80"},
       "CMDLINE",
       1,
       1},
      // None holds it: the host's own entry, first, does.
      {{"PATH=/bin", "HOME=/"}, "CMDLINE", 0, 0},
      {{"PATH=/bin", "HOME=/"}, "CMDLINE", 1, 3},
      {{"PATH=/bin", "HOME=/"}, "CMDLINE", 4, 3},
      {{}, "CMDLINE", 0, 0},
      {{"X=ZAMBRIK_WAIT=0", "ZAMBRIK_WAIT=0"}, "ZAMBRIK_WAIT=", 0, 1},
      {{"X=ZAMBRIK_WAIT=0", "ZAMBRIK_WAIT=0"}, "ZAMBRIK_WAIT=", 2, 2},
      {{"\xC3\xA4=1", "ZAMBRIK_WAIT=0"}, "ZAMBRIK_WAIT=", 0, 2},
      {{"ZAMBRIK_WAIT=0"}, "ZAMBRIK_WAIT=", 2, 2},
      // The host's entry holds the program's name and arguments too.
      {{"A=1"}, "3+4", 0, 0},
      {{"A=1"}, "3+4", 1, 2},
      // Every entry holds the empty word.
      {{"A=1", "B=2"}, "", 0, 0},
      {{"A=1"}, "", 1, 1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.entries) + " " + c.word + " from " +
                 std::to_string(c.from));
    RunInChild([&c] {
      LeaveTheTerminal();
      ProcessEnvironment environment(c.entries);
      char command[] = "3+4";
      char* arguments[] = {kProgram, command, nullptr};
      const PosixHost host(2, arguments, environment.pointers.data());
      EXPECT_EQ(host.FindEnvironmentEntry(c.word, c.from), c.found);
      // The same as the search on every entry decoded.
      EXPECT_EQ(host.Host::FindEnvironmentEntry(c.word, c.from), c.found);
    });
  }
}

}  // namespace
}  // namespace zambrik
