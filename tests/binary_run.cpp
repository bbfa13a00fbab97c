/*
 * Runs a program as a child process in a scratch directory and gathers how it ended, what it wrote
 * and which files it left. A ScratchDirectory is made first and filled by Create; a Child then
 * sets up the three standard streams and starts the run through Spawn. Finish waits for the end
 * and hands over the result once, after which Contents shows the directory's final state. Failures
 * on the way are reported to the running test, and later steps cope with an empty path_ or a pid_
 * that is not positive.
 */
#include "tests/binary_run.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>
#include <thread>

#include "gtest/gtest.h"

namespace zambrik::binary_run {
namespace {

namespace fs = std::filesystem;

bool HasUpperCase(const std::string& text) {
  for (const char c : text) {
    if (c >= 'A' && c <= 'Z') return true;
  }
  return false;
}

std::string ReadWhole(std::FILE* file) {
  std::string content;
  if (file == nullptr) return content;
  char buffer[4096];
  for (;;) {
    // The run shares the file offset with this descriptor. pread leaves that offset alone, where a
    // seek and read would move the place the run writes to next.
    const ssize_t got = ::pread(::fileno(file), buffer, sizeof buffer,
                                static_cast<off_t>(content.size()));
    if (got <= 0) return content;
    content.append(buffer, static_cast<std::size_t>(got));
  }
}

/// Where a report names the failing place, and the line end after it.
constexpr std::string_view kAddressLabel = " an Adresse ";
// Its length, 9, also serves as the length of a real position. X is no hexadecimal digit, so
// masked text never matches again.
constexpr std::string_view kMaskedPosition = "XXXX:XXXX";
constexpr std::string_view kLineEnd = "\r\n";

/// Whether `text` starts with a failure position: two four-digit upper-case
/// hexadecimal numbers joined by ":", then the line end.
bool StartsWithPosition(std::string_view text) {
  // At least 9 + 2 bytes, which keeps text[i] below in range.
  if (text.size() < kMaskedPosition.size() + kLineEnd.size()) return false;
  for (std::size_t i = 0; i < kMaskedPosition.size(); ++i) {
    const char c = text[i];
    const bool hex = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
    if (i == 4 ? c != ':' : !hex) return false;
  }
  return text.substr(kMaskedPosition.size(), kLineEnd.size()) == kLineEnd;
}

}  // namespace

ScratchDirectory::ScratchDirectory() {
  // mkdtemp is asked again until it gives a lower-case name.
  const char* tmpdir = std::getenv("TMPDIR");
  std::string base = tmpdir != nullptr ? tmpdir : "";
  // The run changes its directory, so the base has to be absolute to mean the same place
  // everywhere.
  if (base.empty() || base[0] != '/' || HasUpperCase(base)) base = "/tmp";
  for (int attempt = 0; attempt < 10000 && path_.empty(); ++attempt) {
    std::string name = base + "/zambrik-test-XXXXXX";
    if (::mkdtemp(name.data()) == nullptr) {
      ADD_FAILURE() << "mkdtemp in " << base << ": " << std::strerror(errno);
      return;
    }
    if (HasUpperCase(name)) {
      ::rmdir(name.c_str());
    } else {
      path_ = name;
    }
  }
  // An empty path_ marks the failure: Create and Contents then do nothing.
  if (path_.empty()) ADD_FAILURE() << "no lower-case scratch directory";
}

ScratchDirectory::~ScratchDirectory() {
  // The overload with an error code does not throw for a file that cannot be removed, which in a
  // destructor would end the test program.
  std::error_code ignored;
  if (!path_.empty()) fs::remove_all(path_, ignored);
}

// Names ending in "/" become directories. A file's parent is not made for it, so a subdirectory's
// own entry has to come before the files in it.
void ScratchDirectory::Create(const Tree& tree) const {
  if (path_.empty()) return;
  for (const auto& [name, content] : tree) {
    const fs::path full = fs::path(path_) / name;
    if (!name.empty() && name.back() == '/') {
      fs::create_directories(full);
    } else {
      std::ofstream(full, std::ios::binary) << content;
    }
  }
}

Tree ScratchDirectory::Contents() const {
  Tree tree;
  if (path_.empty()) return tree;
  for (const fs::directory_entry& entry :
       fs::recursive_directory_iterator(path_)) {
    // Names come out in the form Create takes, relative and with "/" after a directory, so the
    // trees before and after a run can be compared directly.
    const std::string name = fs::relative(entry.path(), path_).generic_string();
    if (entry.is_directory()) {
      tree[name + "/"] = "";
    } else {
      std::ifstream file(entry.path(), std::ios::binary);
      std::ostringstream content;
      content << file.rdbuf();
      tree[name] = content.str();
    }
  }
  return tree;
}

// Output goes to temporary files, not pipes, so a run that writes a lot never blocks waiting for a
// reader.
Child::Child(const Invocation& invocation)
    : output_(std::tmpfile()),
      errors_(std::tmpfile()),
      time_limit_(invocation.time_limit) {
  // Runs started beside this one must not inherit its files.
  for (std::FILE* file : {output_, errors_}) {
    if (file != nullptr) ::fcntl(::fileno(file), F_SETFD, FD_CLOEXEC);
  }
  int input = -1;
  int input_pipe[2] = {-1, -1};
  if (invocation.input.empty()) {
    input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  } else if (::pipe2(input_pipe, O_CLOEXEC) == 0) {
    // Small enough for the pipe's buffer: written whole before the start.
    EXPECT_LT(invocation.input.size(), 4096u);
    EXPECT_EQ(::write(input_pipe[1], invocation.input.data(),
                      invocation.input.size()),
              static_cast<ssize_t>(invocation.input.size()));
    ::close(input_pipe[1]);
    // The write end is closed by now, so the run meets end of file after the input.
    input = input_pipe[0];
  }
  int output = output_ != nullptr ? ::fileno(output_) : -1;
  int output_pipe[2] = {-1, -1};
  if (invocation.output == Output::kClosedPipe &&
      ::pipe2(output_pipe, O_CLOEXEC) == 0) {
    ::close(output_pipe[0]);
    // With no reader left, the run's first write to standard output raises SIGPIPE, and output_
    // stays empty.
    output = output_pipe[1];
  }
  if (invocation.directory.empty()) {
    ADD_FAILURE() << "no scratch directory to run in";
  } else if (input < 0 || output < 0 || errors_ == nullptr) {
    ADD_FAILURE() << "cannot set up the run's files: " << std::strerror(errno);
  } else {
    Spawn(invocation, input, output);
  }
  if (input >= 0) ::close(input);
  // Only the pipe's end is closed, not `output`, which may be the descriptor of output_ that
  // ReadWhole still needs.
  if (output_pipe[1] >= 0) ::close(output_pipe[1]);
}

Child::~Child() {
  // The check matters beyond a run already finished: kill with -1 would signal every process the
  // user may signal.
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (output_ != nullptr) std::fclose(output_);
  if (errors_ != nullptr) std::fclose(errors_);
}

std::string Child::OutputSoFar() const { return ReadWhole(output_); }

// Polls every 2 ms, since waitpid itself takes no time limit. A second call finds pid_ at -1 and
// returns a fresh Outcome.
Outcome Child::Finish() {
  Outcome outcome;
  if (pid_ <= 0) return outcome;
  int wait_status = 0;
  for (;;) {
    const pid_t ended = ::waitpid(pid_, &wait_status, WNOHANG);
    if (ended == pid_) break;
    if (ended < 0 && errno != EINTR) {
      ADD_FAILURE() << "waitpid: " << std::strerror(errno);
      pid_ = -1;
      return outcome;
    }
    if (Clock::now() - start_ > time_limit_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &wait_status, 0);
      ADD_FAILURE() << "the run did not end within the time limit";
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // Once waited for, the number may be given to another process, so the destructor must not kill
  // it.
  pid_ = -1;
  outcome.seconds =
      std::chrono::duration<double>(Clock::now() - start_).count();
  outcome.exited = WIFEXITED(wait_status);
  // An exit with 3 gives exited true and status 3; a death by SIGPIPE gives exited false and that
  // signal's number.
  outcome.status =
      outcome.exited ? WEXITSTATUS(wait_status) : WTERMSIG(wait_status);
  outcome.output = ReadWhole(output_);
  outcome.errors = ReadWhole(errors_);
  return outcome;
}

// The strings are copied because argv and envp need writable pointers; the copies live until
// posix_spawn returns. The run gets exactly the given environment, nothing of the runner's.
void Child::Spawn(const Invocation& invocation, int input, int output) {
  std::vector<std::string> arguments = invocation.arguments;
  std::vector<std::string> environment = invocation.environment;
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The descriptors made by dup2 lack the close-on-exec flag, so these three survive into the
  // program while the originals close.
  posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, ::fileno(errors_), STDERR_FILENO);
  // Changes the directory in the child only, and before the program is started, so a relative
  // program path is looked up from there.
  posix_spawn_file_actions_addchdir_np(&actions, invocation.directory.c_str());
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // The signals at their defaults and none blocked, whatever the test
  // runner set; a session of its own, so the run has no controlling
  // terminal: no key typed at the runner's terminal can end its wait.
  sigset_t signals;
  // One set serves twice: empty as the mask, then filled as the signals to reset. Each call copies
  // it.
  sigemptyset(&signals);
  posix_spawnattr_setsigmask(&attributes, &signals);
  for (const int signal : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    sigaddset(&signals, signal);
  }
  posix_spawnattr_setsigdefault(&attributes, &signals);
  // Without these flags the mask and the defaults set above would be ignored.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK |
                                            POSIX_SPAWN_SETSIGDEF |
                                            POSIX_SPAWN_SETSID);
  start_ = Clock::now();
  const int error = ::posix_spawn(&pid_, invocation.program.c_str(), &actions,
                                  &attributes, argv.data(), envp.data());
  // posix_spawn returns its error number instead of setting errno.
  if (error != 0) {
    pid_ = -1;
    ADD_FAILURE() << "posix_spawn " << invocation.program << ": "
                  << std::strerror(error);
  }
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
}

// Makes outputs that differ only in the failing address compare equal: " an Adresse 1A2B:00FF"
// before a line end becomes " an Adresse XXXX:XXXX". The mask is as long as what it replaces, so
// nothing after it shifts.
std::string MaskPosition(std::string output) {
  for (std::size_t at = output.find(kAddressLabel); at != std::string::npos;
       at = output.find(kAddressLabel, at + 1)) {
    const std::size_t position = at + kAddressLabel.size();
    if (StartsWithPosition(std::string_view(output).substr(position))) {
      output.replace(position, kMaskedPosition.size(), kMaskedPosition);
    }
  }
  return output;
}

}  // namespace zambrik::binary_run
