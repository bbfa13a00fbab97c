// The Windows host against the system: redirected standard input and
// output through files, the environment and the clock.

#include "platform/windows/host.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/windows/test_directory.h"
#include "platform/windows/text.h"

namespace zambrik {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

constexpr MonotonicTime kNanosecondsPerMillisecond = 1000000;

/// Standard input and output of the process turned to files of a fresh
/// directory while a test runs.
class RedirectedTest : public FreshDirectoryTest {
 protected:
  void SetUp() override {
    FreshDirectoryTest::SetUp();
    saved_input_ = ::GetStdHandle(STD_INPUT_HANDLE);
    saved_output_ = ::GetStdHandle(STD_OUTPUT_HANDLE);
  }

  void TearDown() override {
    ::SetStdHandle(STD_INPUT_HANDLE, saved_input_);
    ::SetStdHandle(STD_OUTPUT_HANDLE, saved_output_);
    for (HANDLE handle : opened_) ::CloseHandle(handle);
    FreshDirectoryTest::TearDown();
  }

  void RedirectInput(const std::string& content) {
    const fs::path path = directory_ / "in.txt";
    std::ofstream(path, std::ios::binary) << content;
    HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    opened_.push_back(handle);
    ::SetStdHandle(STD_INPUT_HANDLE, handle);
  }

  void RedirectOutput() {
    HANDLE handle =
        ::CreateFileW((directory_ / "out.txt").c_str(), GENERIC_WRITE,
                      FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    opened_.push_back(handle);
    ::SetStdHandle(STD_OUTPUT_HANDLE, handle);
  }

  std::string Output() const {
    std::ifstream file(directory_ / "out.txt", std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
  }

  HANDLE saved_input_ = nullptr;
  HANDLE saved_output_ = nullptr;
  std::vector<HANDLE> opened_;
};

// Redirected, the program's code page 437 bytes go out and come in as they
// are: no CR LF translation, no other code page.
TEST_F(RedirectedTest, BytesAsTheyAre) {
  RedirectInput("3\r\n\x84\n\x1a"s + "\0x"s);
  RedirectOutput();
  WindowsHost host;
  EXPECT_FALSE(host.InputIsConsole());
  EXPECT_FALSE(host.OutputIsConsole());
  std::vector<int> bytes;
  for (int byte = host.ReadInputByte(); byte >= 0;
       byte = host.ReadInputByte()) {
    bytes.push_back(byte);
  }
  EXPECT_EQ(bytes,
            (std::vector<int>{'3', '\r', '\n', 0x84, '\n', 0x1A, 0, 'x'}));
  host.WriteOutput("3 + 4 = 7\r\n");
  host.WriteOutput("a\nb\x84\x9A\xE1\x00z"s);
  EXPECT_EQ(Output(), "3 + 4 = 7\r\na\nb\x84\x9A\xE1\x00z"s);
}

// The environment in code page 437, the entry named CMDLINE first: the
// host's own from the command line, or the user's; an entry that merely
// holds the word stays in its place behind it.
TEST(WindowsHostTest, EnvironmentAndTheCmdlineEntry) {
  ASSERT_TRUE(::SetEnvironmentVariableW(L"ZAMBRIK_TEST", L"\u00e4\u20ac"));
  ASSERT_TRUE(::SetEnvironmentVariableW(L"JOB_CMDLINE", L"notes --fast"));
  ASSERT_TRUE(::SetEnvironmentVariableW(L"CMDLINE", nullptr));
  const std::string command_line =
      Cp437FromUtf16(reinterpret_cast<const char16_t*>(::GetCommandLineW()));
  {
    WindowsHost host;
    std::vector<std::string> entries;
    for (std::size_t i = 0; i < host.EnvironmentCount(); ++i) {
      entries.push_back(host.EnvironmentAt(i));
    }
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.front(), "CMDLINE=" + command_line);
    EXPECT_NE(std::find(entries.begin(), entries.end(), "ZAMBRIK_TEST=\x84?"),
              entries.end());
    // The search finds the same entries, from any place on.
    const std::size_t test_entry =
        std::find(entries.begin(), entries.end(), "ZAMBRIK_TEST=\x84?") -
        entries.begin();
    const std::size_t job_entry =
        std::find(entries.begin(), entries.end(), "JOB_CMDLINE=notes --fast") -
        entries.begin();
    ASSERT_LT(job_entry, entries.size());
    EXPECT_EQ(host.FindEnvironmentEntry("ZAMBRIK_TEST=", 0), test_entry);
    EXPECT_EQ(host.FindEnvironmentEntry("CMDLINE", 0), 0u);
    EXPECT_EQ(host.FindEnvironmentEntry("CMDLINE", 1), job_entry);
    EXPECT_EQ(host.FindEnvironmentEntry("ZAMBRIK_TEST=", test_entry + 1),
              entries.size());
  }
  ASSERT_TRUE(::SetEnvironmentVariableW(L"CMDLINE", L"calc 1+1"));
  {
    // The user's entry first, and none of the host's.
    WindowsHost host;
    std::vector<std::string> cmdlines;
    for (std::size_t i = 0; i < host.EnvironmentCount(); ++i) {
      const std::string entry = host.EnvironmentAt(i);
      if (entry.find("CMDLINE=") != std::string::npos)
        cmdlines.push_back(entry);
    }
    EXPECT_EQ(cmdlines, (std::vector<std::string>{"CMDLINE=calc 1+1",
                                                  "JOB_CMDLINE=notes --fast"}));
  }
  ::SetEnvironmentVariableW(L"CMDLINE", nullptr);
  ::SetEnvironmentVariableW(L"JOB_CMDLINE", nullptr);
  ::SetEnvironmentVariableW(L"ZAMBRIK_TEST", nullptr);
}

TEST(WindowsHostTest, TheClockRunsOnInNanoseconds) {
  WindowsHost host;
  const MonotonicTime start = host.Now();
  ::Sleep(50);
  const MonotonicTime lasted = host.Now() - start;
  EXPECT_GE(lasted, 45 * kNanosecondsPerMillisecond);
  EXPECT_LT(lasted, 5000 * kNanosecondsPerMillisecond);
}

}  // namespace
}  // namespace zambrik
