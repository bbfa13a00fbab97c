// The real host in a child process of the test, in a session of its own
// with no controlling terminal, so that it never touches the terminal the
// tests may have been started from.

#include "platform/posix/host.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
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
// (EPIPE; SIGPIPE is ignored) and would change errno.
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

TEST(CommandTailOfArgumentsTest, JoinedByBlanksAndDecoded) {
  const struct {
    std::vector<std::string> arguments;
    std::string tail;
  } cases[] = {
      {{"3+4"}, "3+4"},
      {{"   3+4"}, "   3+4"},
      // Arguments are joined by single blanks, empty ones too.
      {{"sqr", "16"}, "sqr 16"},
      {{"", "3+4"}, " 3+4"},
      {{"3+4", ""}, "3+4 "},
      {{"a", "", "b"}, "a  b"},
      {{}, ""},
      {{""}, ""},
      // CR and NUL are the program's to cut at, not the host's.
      {{"3+4\r5"}, "3+4\r5"},
      // UTF-8 is decoded to code page 437; a character the code page lacks
      // is "?"; a byte that is not UTF-8 passes as itself.
      {{"ä"}, "\x84"},
      {{"Äbc"},
       "\x8E"
       "bc"},
      {{"ß", "€"}, "\xE1 ?"},
      {{"\xFF"}, "\xFF"},
      // A blank ends a sequence cut off at an argument's end.
      {{"\xC3", "\xA4"}, "\xC3 \xA4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    std::vector<const char*> pointers;
    for (const std::string& argument : c.arguments) {
      pointers.push_back(argument.c_str());
    }
    EXPECT_EQ(CommandTailOfArguments(pointers.size(), pointers.data()), c.tail);
  }
}

}  // namespace
}  // namespace zambrik
