#pragma once

// Test support: checks that run in a child process of the test. Some change
// what cannot be changed back (the user, a filter of system calls); some
// need a user to whom file permissions apply, which the superuser is not.

#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

namespace zambrik {

/// The exit status of a child whose check cannot run on this machine.
constexpr int kChildCannotRun = 77;

/// Runs `check` in a child process, whose failures (with their messages)
/// become the test's. The child ends with _exit after it, so nothing of the
/// test's own (a fixture's scratch directory) is torn down there. A check
/// that finds it cannot run ends the child with kChildCannotRun, and the
/// test is skipped with `cannot_run` as the reason.
inline void RunInChild(const std::function<void()>& check,
                       const char* cannot_run = "") {
  std::fflush(nullptr);
  // The child inherits the failures the test has had so far: only those
  // after this point are its own.
  const ::testing::TestResult* result =
      ::testing::UnitTest::GetInstance()->current_test_info()->result();
  const int parts_before = result->total_part_count();
  const pid_t child = ::fork();
  ASSERT_GE(child, 0) << std::strerror(errno);
  if (child == 0) {
    check();
    bool failed = false;
    for (int i = parts_before; i < result->total_part_count(); ++i) {
      failed = failed || result->GetTestPartResult(i).failed();
    }
    std::fflush(nullptr);
    ::_exit(failed ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status))
      << "the child ended by signal " << WTERMSIG(status);
  if (WEXITSTATUS(status) == kChildCannotRun) GTEST_SKIP() << cannot_run;
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the check in the child failed";
}

/// Runs `check` as a user without the superuser's rights: as it is when the
/// test runs as such a user, else in a child process as 'nobody' (user and
/// group 65534 where there is no such entry). `directory` and everything in
/// it are given to that user first, so that the check can reach and change
/// them; the directories above it must let every user through, as /tmp does.
inline void RunAsUnprivileged(const std::string& directory,
                              const std::function<void()>& check) {
  if (::geteuid() != 0) {
    check();
    return;
  }
  RunInChild(
      [&] {
        uid_t user = 65534;
        gid_t group = 65534;
        if (const passwd* entry = ::getpwnam("nobody")) {
          user = entry->pw_uid;
          group = entry->pw_gid;
        }
        namespace fs = std::filesystem;
        ASSERT_EQ(::lchown(directory.c_str(), user, group), 0) << directory;
        for (const fs::directory_entry& entry :
             fs::recursive_directory_iterator(directory)) {
          const std::string path = entry.path().string();
          ASSERT_EQ(::lchown(path.c_str(), user, group), 0) << path;
        }
        ASSERT_EQ(::setgroups(0, nullptr), 0) << std::strerror(errno);
        ASSERT_EQ(::setgid(group), 0) << std::strerror(errno);
        ASSERT_EQ(::setuid(user), 0) << std::strerror(errno);
        ASSERT_NE(::geteuid(), 0u);
        if (::access(directory.c_str(), R_OK | W_OK | X_OK) != 0) {
          std::fflush(nullptr);
          ::_exit(kChildCannotRun);
        }
        check();
      },
      "the scratch directory lies where 'nobody' cannot reach it");
}

}  // namespace zambrik
