#pragma once

// A program run as a user runs it, for the end-to-end tests of the real
// binaries: its own process with an explicit argument vector and
// environment, standard input from /dev/null or a pipe, standard output to
// a file or a closed pipe, a scratch directory as its current directory,
// and no controlling terminal. A run that hangs is killed after a time
// limit and fails its test.

#include <sys/types.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace zambrik::binary_run {

using Clock = std::chrono::steady_clock;

/// A run that has not ended this long after its start is taken to hang.
constexpr auto kTimeLimit = std::chrono::seconds(20);

/// Files by path relative to a directory; a directory itself as "name/".
using Tree = std::map<std::string, std::string>;

/// A fresh directory, removed with everything in it at the end. Its path
/// is in lower case: the program lower-cases the command line before it
/// takes the LogFile's name from it, so the name it shows for a LogFile in
/// this directory holds the directory's path as it is.
class ScratchDirectory {
 public:
  ScratchDirectory();
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  /// Empty when none could be made (and the test has failed).
  const std::string& path() const { return path_; }

  /// Makes the files and directories of `tree` in it.
  void Create(const Tree& tree) const;

  /// Everything in the directory, hidden files included.
  Tree Contents() const;

 private:
  std::string path_;
};

enum class Output {
  kFile,        // a file, read after the run
  kClosedPipe,  // a pipe whose reader is gone before the run writes
};

/// What a run starts with.
struct Invocation {
  /// The file to run, and the argument vector it gets (argv[0] included).
  std::string program;
  std::vector<std::string> arguments;
  std::vector<std::string> environment;
  /// Standard input: these bytes through a pipe, or /dev/null when empty.
  std::string input;
  Output output = Output::kFile;
  /// The current directory.
  std::string directory;
  Clock::duration time_limit = kTimeLimit;
};

struct Outcome {
  /// Ended through exit, with `status`; otherwise killed by signal `status`.
  bool exited = false;
  int status = -1;
  std::string output;
  std::string errors;
  double seconds = 0;
};

/// One process, started at construction.
class Child {
 public:
  explicit Child(const Invocation& invocation);
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t pid() const { return pid_; }

  /// What the run has written to standard output up to now.
  std::string OutputSoFar() const;

  /// Waits for the end, up to the time limit from the start; a run still
  /// going then is killed and fails the test.
  Outcome Finish();

 private:
  void Spawn(const Invocation& invocation, int input, int output);

  std::FILE* output_;
  std::FILE* errors_;
  pid_t pid_ = -1;
  Clock::time_point start_;
  Clock::duration time_limit_;
};

/// `output` with each failure position of a report, which differs from build
/// to build, as "XXXX:XXXX"; a position of another form is left as it is.
std::string MaskPosition(std::string output);

}  // namespace zambrik::binary_run
