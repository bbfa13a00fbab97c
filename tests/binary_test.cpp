// The real zambrik binary, run as a user runs it: its own process, an
// explicit environment, standard input from /dev/null or a pipe, standard
// output to a file or a pipe, and a fresh scratch directory as its current
// directory. A run that hangs is killed after a time limit and fails its
// test. Runs that wait their five seconds are started together, so a test
// takes one wait however many of them it holds.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

/// A run that has not ended by then is taken to hang.
constexpr auto kTimeLimit = std::chrono::seconds(20);
/// The result's wait is 91 timer ticks, 4.99 s; a run that waits lasts at
/// least this long, however busy the machine.
constexpr double kWaitSeconds = 4.5;
/// Stands for the scratch directory in the texts of a case.
constexpr std::string_view kDirectory = "{dir}";

/// Files by path relative to a directory; a directory itself as "name/".
using Tree = std::map<std::string, std::string>;

std::string Expand(std::string text, const std::string& directory) {
  for (std::size_t at = text.find(kDirectory); at != std::string::npos;
       at = text.find(kDirectory, at + directory.size())) {
    text.replace(at, kDirectory.size(), directory);
  }
  return text;
}

std::vector<std::string> Expand(std::vector<std::string> texts,
                                const std::string& directory) {
  for (std::string& text : texts) text = Expand(text, directory);
  return texts;
}

bool HasUpperCase(const std::string& text) {
  for (const char c : text) {
    if (c >= 'A' && c <= 'Z') return true;
  }
  return false;
}

/// A fresh directory, removed with everything in it at the end.
class ScratchDirectory {
 public:
  ScratchDirectory() {
    // The program lower-cases the command line before it takes the LogFile's
    // name from it, so a directory named there is found only through a
    // lower-case path; mkdtemp is asked again until it gives one.
    const char* tmpdir = std::getenv("TMPDIR");
    std::string base = tmpdir != nullptr ? tmpdir : "";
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
    if (path_.empty()) ADD_FAILURE() << "no lower-case scratch directory";
  }
  ~ScratchDirectory() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::string& path() const { return path_; }

  void Create(const Tree& tree) const {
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

  /// Everything in the directory, hidden files included.
  Tree Contents() const {
    Tree tree;
    if (path_.empty()) return tree;
    for (const fs::directory_entry& entry :
         fs::recursive_directory_iterator(path_)) {
      const std::string name =
          fs::relative(entry.path(), path_).generic_string();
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

 private:
  std::string path_;
};

enum class Output {
  kFile,        // a file, read after the run
  kClosedPipe,  // a pipe whose reader is gone before the run writes
};

struct Invocation {
  Invocation(std::vector<std::string> arguments_given,
             std::vector<std::string> environment_given,
             std::string input_given = std::string(),
             Output output_given = Output::kFile,
             std::string name_given = "zambrik")
      : arguments(std::move(arguments_given)),
        environment(std::move(environment_given)),
        input(std::move(input_given)),
        output(output_given),
        name(std::move(name_given)) {}

  std::vector<std::string> arguments;
  std::vector<std::string> environment;
  /// Standard input: these bytes through a pipe, or /dev/null when empty.
  std::string input;
  Output output;
  /// argv[0]: the program's name as a shell passes it on from what was
  /// typed, whatever path the binary itself has.
  std::string name;
};

struct Outcome {
  /// Ended through exit, with `status`; otherwise killed by signal `status`.
  bool exited = false;
  int status = -1;
  std::string output;
  std::string errors;
  double seconds = 0;
};

std::string ReadWhole(std::FILE* file) {
  std::string content;
  if (file == nullptr) return content;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::pread(::fileno(file), buffer, sizeof buffer,
                                static_cast<off_t>(content.size()));
    if (got <= 0) return content;
    content.append(buffer, static_cast<std::size_t>(got));
  }
}

/// One process of the binary, started at construction.
class Child {
 public:
  Child(const Invocation& invocation, const std::string& directory)
      : output_(std::tmpfile()), errors_(std::tmpfile()) {
    // Runs started beside this one must not inherit its files.
    for (std::FILE* file : {output_, errors_}) {
      if (file != nullptr) ::fcntl(::fileno(file), F_SETFD, FD_CLOEXEC);
    }
    std::vector<std::string> arguments = {invocation.name};
    for (const std::string& argument : invocation.arguments) {
      arguments.push_back(Expand(argument, directory));
    }
    std::vector<std::string> environment =
        Expand(invocation.environment, directory);
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);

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
      input = input_pipe[0];
    }
    int output = output_ != nullptr ? ::fileno(output_) : -1;
    int output_pipe[2] = {-1, -1};
    if (invocation.output == Output::kClosedPipe &&
        ::pipe2(output_pipe, O_CLOEXEC) == 0) {
      ::close(output_pipe[0]);
      output = output_pipe[1];
    }
    if (directory.empty()) {
      ADD_FAILURE() << "no scratch directory to run in";
    } else if (input < 0 || output < 0 || errors_ == nullptr) {
      ADD_FAILURE() << "cannot set up the run's files: "
                    << std::strerror(errno);
    } else {
      Spawn(argv, envp, input, output, directory);
    }
    if (input >= 0) ::close(input);
    if (output_pipe[1] >= 0) ::close(output_pipe[1]);
  }

  ~Child() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (output_ != nullptr) std::fclose(output_);
    if (errors_ != nullptr) std::fclose(errors_);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t pid() const { return pid_; }

  /// What the run has written to standard output up to now.
  std::string OutputSoFar() const { return ReadWhole(output_); }

  /// Waits for the end, up to the time limit from the start; a run still
  /// going then is killed and fails the test.
  Outcome Finish() {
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
      if (Clock::now() - start_ > kTimeLimit) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &wait_status, 0);
        ADD_FAILURE() << "the run did not end within the time limit";
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    pid_ = -1;
    outcome.seconds =
        std::chrono::duration<double>(Clock::now() - start_).count();
    outcome.exited = WIFEXITED(wait_status);
    outcome.status =
        outcome.exited ? WEXITSTATUS(wait_status) : WTERMSIG(wait_status);
    outcome.output = ReadWhole(output_);
    outcome.errors = ReadWhole(errors_);
    return outcome;
  }

 private:
  void Spawn(std::vector<char*>& argv, std::vector<char*>& envp, int input,
             int output, const std::string& directory) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, ::fileno(errors_),
                                     STDERR_FILENO);
    posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // The signals at their defaults and none blocked, whatever the test
    // runner set; a session of its own, so the run has no controlling
    // terminal: no key typed at the runner's terminal can end its wait.
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes, &signals);
    for (const int signal : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
      sigaddset(&signals, signal);
    }
    posix_spawnattr_setsigdefault(&attributes, &signals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK |
                                              POSIX_SPAWN_SETSIGDEF |
                                              POSIX_SPAWN_SETSID);
    start_ = Clock::now();
    const int error = ::posix_spawn(&pid_, ZAMBRIK_BINARY, &actions,
                                    &attributes, argv.data(), envp.data());
    if (error != 0) {
      pid_ = -1;
      ADD_FAILURE() << "posix_spawn " << ZAMBRIK_BINARY << ": "
                    << std::strerror(error);
    }
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
  }

  std::FILE* output_;
  std::FILE* errors_;
  pid_t pid_ = -1;
  Clock::time_point start_;
};

/// Where a report names the failing place, and the line end after it.
constexpr std::string_view kAddressLabel = " an Adresse ";
constexpr std::string_view kMaskedPosition = "XXXX:XXXX";
constexpr std::string_view kLineEnd = "\r\n";

/// Whether `text` starts with a failure position: two four-digit upper-case
/// hexadecimal numbers joined by ":", then the line end.
bool StartsWithPosition(std::string_view text) {
  if (text.size() < kMaskedPosition.size() + kLineEnd.size()) return false;
  for (std::size_t i = 0; i < kMaskedPosition.size(); ++i) {
    const char c = text[i];
    const bool hex = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
    if (i == 4 ? c != ':' : !hex) return false;
  }
  return text.substr(kMaskedPosition.size(), kLineEnd.size()) == kLineEnd;
}

/// `output` with each failure position of a report, which differs from build
/// to build, as "XXXX:XXXX"; a position of another form is left as it is.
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

/// The message of `output` when it is exactly the output of a stop: a line
/// end, then one line of the message and the location, with the position
/// masked.
std::optional<std::string> ReportMessage(const std::string& output) {
  const std::string location =
      " in Zeile 450 von Modul ZAMBRIK  an Adresse XXXX:XXXX\r\n";
  const std::string masked = MaskPosition(output);
  if (masked.size() <= kLineEnd.size() + location.size() ||
      masked.compare(0, kLineEnd.size(), kLineEnd) != 0 ||
      masked.compare(masked.size() - location.size(), location.size(),
                     location) != 0) {
    return std::nullopt;
  }
  std::string message = masked.substr(
      kLineEnd.size(), masked.size() - kLineEnd.size() - location.size());
  if (message.find_first_of("\r\n") != std::string::npos) return std::nullopt;
  return message;
}

/// A whole run: its input, the files before it and everything it leaves.
struct RunCase {
  const char* name;
  Invocation invocation;
  Tree before;
  /// All of standard output, with "{dir}" for the scratch directory and
  /// "XXXX:XXXX" for a failure position; not checked for a closed pipe.
  std::string output;
  int status;
  /// The scratch directory's whole content afterwards.
  Tree after;
  /// Where in the scratch directory the run starts: "" for the directory
  /// itself.
  std::string subdirectory = "";
};

/// Runs the cases side by side, each in its own scratch directory, and checks
/// all that each one leaves; gives how long each lasted.
std::vector<double> RunTogether(const std::vector<RunCase>& cases) {
  std::vector<std::unique_ptr<ScratchDirectory>> directories;
  std::vector<std::unique_ptr<Child>> runs;
  for (const RunCase& c : cases) {
    directories.push_back(std::make_unique<ScratchDirectory>());
    directories.back()->Create(c.before);
    const std::string& directory = directories.back()->path();
    runs.push_back(std::make_unique<Child>(
        c.invocation,
        c.subdirectory.empty() ? directory : directory + "/" + c.subdirectory));
  }
  std::vector<double> seconds;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    const Outcome outcome = runs[i]->Finish();
    const std::string& directory = directories[i]->path();
    EXPECT_TRUE(outcome.exited) << "killed by signal " << outcome.status;
    EXPECT_EQ(outcome.status, cases[i].status);
    if (cases[i].invocation.output == Output::kFile) {
      EXPECT_EQ(MaskPosition(outcome.output),
                Expand(cases[i].output, directory));
    }
    EXPECT_EQ(outcome.errors, "");
    EXPECT_EQ(directories[i]->Contents(), cases[i].after);
    seconds.push_back(outcome.seconds);
  }
  return seconds;
}

const std::string kBanner = "ZAMBRIK  Output also in zambrik.txt\r\n";
const std::string kOldLog = "12 * 12 = 144\r\nwritten by some earlier run\r\n";

TEST(BinaryTest, RunsThatShowTheResultWaitThenWriteTheLogFile) {
  const std::vector<RunCase> cases = {
      {"command tail, an old LogFile replaced whole",
       {{"3+4"}, {"CMDLINE=zambrik 3+4"}},
       {{"zambrik.txt", kOldLog}},
       kBanner + "Cmdline=zambrik 3+4\r\n3 + 4 = 7\r\n",
       0,
       {{"zambrik.txt", "3 + 4 = 7\r\n"}}},
      // The line end after CR stays unread in the pipe; the editor's Enter
      // is the CR alone. No "Cmdline=" line for a typed command, and a
      // command line with neither a blank nor ".exe" gives the default name.
      {"typed command",
       {{}, {"CMDLINE=zambrik"}, "3+4\r\n"},
       {},
       "Type calc>3+4\r\n" + kBanner + "3 + 4 = 7\r\n",
       0,
       {{"zambrik.txt", "3 + 4 = 7\r\n"}}},
      // The whole command line is lower-cased before the name is taken from
      // it, so only a lower-case path reaches the directory.
      {"LogFile in the directory of the program's path",
       {{"1+1"}, {"CMDLINE={dir}/sub/calc 1+1"}},
       {{"sub/", ""}},
       "ZAMBRIK  Output also in {dir}/sub/calc.txt\r\n"
       "Cmdline={dir}/sub/calc 1+1\r\n1 + 1 = 2\r\n",
       0,
       {{"sub/", ""}, {"sub/calc.txt", "1 + 1 = 2\r\n"}}},
      // The open comes after the lines and the wait, so they are shown and
      // the stop follows them.
      {"LogFile in a directory that does not exist",
       {{"1+1"}, {"CMDLINE={dir}/missing/calc 1+1"}},
       {},
       "ZAMBRIK  Output also in {dir}/missing/calc.txt\r\n"
       "Cmdline={dir}/missing/calc 1+1\r\n1 + 1 = 2\r\n"
       "\r\nPfad nicht gefunden in Zeile 450 von Modul ZAMBRIK  an Adresse "
       "XXXX:XXXX\r\n",
       76,
       {}},
      // A drive names nothing on a POSIX host: the open stops with 76 and
      // the LogFile of the current directory stays as it was.
      {"LogFile on a drive",
       {{"1+1"}, {"CMDLINE=C:\\TOOLS\\ZAMBRIK.EXE 1+1"}},
       {{"zambrik.txt", kOldLog}},
       "ZAMBRIK  Output also in c:\\tools\\zambrik.txt\r\n"
       "Cmdline=C:\\TOOLS\\ZAMBRIK.EXE 1+1\r\n1 + 1 = 2\r\n"
       "\r\nPfad nicht gefunden in Zeile 450 von Modul ZAMBRIK  an Adresse "
       "XXXX:XXXX\r\n",
       76,
       {{"zambrik.txt", kOldLog}}},
      // Inside, the program holds code page 437; arguments and the
      // environment come in as UTF-8, and the lines, the LogFile's name and
      // its content go out as UTF-8.
      {"text in UTF-8 at both ends",
       {{"&h2dec", "\xC3\xA4"}, {"CMDLINE=z\xC3\xA4mbrik &h2dec \xC3\xA4"}},
       {},
       "ZAMBRIK  Output also in z\xC3\xA4mbrik.txt\r\n"
       "Cmdline=z\xC3\xA4mbrik &h2dec \xC3\xA4\r\n&h2dec(\xC3\xA4) = 0\r\n",
       0,
       {{"z\xC3\xA4mbrik.txt", "&h2dec(\xC3\xA4) = 0\r\n"}}},
      // No entry holds CMDLINE: the host adds the command line as the shell
      // had it typed, the program's name and its arguments.
      {"CMDLINE from the name typed and the argument",
       {{"3+4"}, {"PATH=/usr/bin"}},
       {},
       kBanner + "Cmdline=zambrik 3+4\r\n3 + 4 = 7\r\n",
       0,
       {{"zambrik.txt", "3 + 4 = 7\r\n"}}},
      // The typed path names the LogFile's directory.
      {"CMDLINE from a relative path typed",
       {{"sqr", "2"}, {}, "", Output::kFile, "../bin/zambrik"},
       {{"work/", ""}, {"bin/", ""}},
       "ZAMBRIK  Output also in ../bin/zambrik.txt\r\n"
       "Cmdline=../bin/zambrik sqr 2\r\nsqr(2) = 1.414213562373095\r\n",
       0,
       {{"work/", ""},
        {"bin/", ""},
        {"bin/zambrik.txt", "sqr(2) = 1.414213562373095\r\n"}},
       "work"},
      {"a CMDLINE the user sets wins",
       {{"3+4"}, {"CMDLINE=calc 1+1"}},
       {},
       "ZAMBRIK  Output also in calc.txt\r\nCmdline=calc 1+1\r\n"
       "3 + 4 = 7\r\n",
       0,
       {{"calc.txt", "3 + 4 = 7\r\n"}}},
      // The name must be in upper case: a lower-case "cmdline" entry is
      // passed over, by the host as by the program.
      {"a lower-case cmdline entry is none",
       {{"3+4"}, {"cmdline=calc 1+1"}},
       {{"zambrik.txt", kOldLog}},
       kBanner + "Cmdline=zambrik 3+4\r\n3 + 4 = 7\r\n",
       0,
       {{"zambrik.txt", "3 + 4 = 7\r\n"}}},
      // Every line goes to a pipe nobody reads: SIGPIPE must not end the
      // run, and the LogFile is still written.
      {"standard output a closed pipe",
       {{"3+4"}, {"CMDLINE=zambrik 3+4"}, "", Output::kClosedPipe},
       {{"zambrik.txt", kOldLog}},
       "",
       0,
       {{"zambrik.txt", "3 + 4 = 7\r\n"}}},
  };
  const std::vector<double> seconds = RunTogether(cases);
  for (std::size_t i = 0; i < seconds.size(); ++i) {
    EXPECT_GE(seconds[i], kWaitSeconds) << cases[i].name;
  }
}

TEST(BinaryTest, RunsThatEndBeforeTheWait) {
  const std::string report_tail =
      " in Zeile 450 von Modul ZAMBRIK  an Adresse XXXX:XXXX\r\n";
  const std::vector<RunCase> cases = {
      // A floating-point division by zero, found from the status flags. The
      // report's own CR LF goes out as it is, never doubled.
      {"division by zero leaves the old LogFile",
       {{"7\\0"}, {"CMDLINE=zambrik 7\\0"}},
       {{"zambrik.txt", kOldLog}},
       "\r\nDivision durch Null" + report_tail,
       11,
       {{"zambrik.txt", kOldLog}}},
      // Zero by zero is an invalid operation, not a division by zero; the
      // message's "Ü" goes out as UTF-8.
      {"zero by zero creates no LogFile",
       {{"0\\0"}, {"CMDLINE=zambrik 0\\0"}},
       {},
       "\r\n\xC3\x9C"
       "berlauf" +
           report_tail,
       6,
       {}},
      // The typed line has no CR: the input runs out inside the editor and
      // the run ends there, quietly and successfully.
      {"redirected input running out",
       {{}, {"CMDLINE=zambrik"}, "3+4"},
       {{"zambrik.txt", kOldLog}},
       "Type calc>3+4",
       0,
       {{"zambrik.txt", kOldLog}}},
  };
  RunTogether(cases);
}

TEST(BinaryTest, EndSignalDuringTheWaitLeavesTheLogFile) {
  ScratchDirectory directory;
  directory.Create({{"zambrik.txt", kOldLog}});
  Child run({{"3+4"}, {"CMDLINE=zambrik 3+4"}}, directory.path());
  // The result line is out once the wait has begun; the signal handlers are
  // in place long before.
  const std::string shown = kBanner + "Cmdline=zambrik 3+4\r\n3 + 4 = 7\r\n";
  const Clock::time_point give_up = Clock::now() + kTimeLimit;
  while (run.pid() > 0 && run.OutputSoFar() != shown &&
         Clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_EQ(run.OutputSoFar(), shown);
  ASSERT_EQ(::kill(run.pid(), SIGTERM), 0);
  const Outcome outcome = run.Finish();
  EXPECT_TRUE(outcome.exited) << "killed by signal " << outcome.status;
  EXPECT_EQ(outcome.status, 128 + SIGTERM);
  EXPECT_EQ(outcome.output, shown);
  EXPECT_EQ(directory.Contents(), (Tree{{"zambrik.txt", kOldLog}}));
}

/// The German text of each error number these commands can stop with.
const std::map<int, std::string>& MessageOfError() {
  static const std::map<int, std::string> messages = {
      {5, "Unzul\xC3\xA4ssiger Funktionsaufruf"},
      {6,
       "\xC3\x9C"
       "berlauf"},
      {7, "Speicherkapazit\xC3\xA4t reicht nicht aus"},
      {11, "Division durch Null"},
      {13, "Unvertr\xC3\xA4gliche Datentypen"},
  };
  return messages;
}

std::string AllBytes(int first, int last) {
  std::string bytes;
  for (int byte = first; byte <= last; ++byte) {
    bytes += static_cast<char>(byte);
  }
  return bytes;
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() &&
         text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TEST(BinaryTest, StrangeCommandsEndWithAResultOrAReport) {
  // Each run either gets through its command, shows its line under the
  // banner and logs it, or fails on its own and stops with a report of a
  // known error, leaving no file. The host adds the CMDLINE entry, the
  // strange command included.
  const std::vector<std::pair<std::string, std::string>> commands = {
      {"10000 digits", std::string(10000, '7')},
      // Far more digits than a number is read from: 255 characters are
      // examined, 18 digits used, the rest only place the point.
      {"10000 digits added", std::string(10000, '9') + "+1"},
      {"10000 ones", std::string(10000, '1')},
      // Every character is the operator word "-".
      {"10000 minus signs", std::string(10000, '-')},
      // The parser drops quotes: nothing is left of the command.
      {"only quotes", std::string(200, '"')},
      // Tab, ESC and DEL are neither blanks nor operators; CR would end the
      // command.
      {"control bytes", AllBytes(1, 12) + AllBytes(14, 31) + "\x7f"},
      // Not UTF-8: each byte passes as the code page 437 byte of its value.
      {"bytes 0x80 to 0xFF", AllBytes(0x80, 0xFF)},
      // An overlong "/", a surrogate, a cut sequence, a code point above
      // U+10FFFF, a lone continuation byte, around an operator.
      {"invalid UTF-8", "3\xC0\xAF\xED\xA0\x80+\xE2\x82\xF4\x90\x80\x80\x80"},
      // A suffix with no number before it.
      {"percent sign", "%"},
      // A hexadecimal prefix with no digits and the long-integer suffix.
      {"hexadecimal prefix and suffix", "&h&"},
      // A number beyond the largest double, with no operator and with one.
      {"huge exponent", "1e400"},
      {"huge exponent added", "1e400+1"},
      // Twenty binary digits are too many for a 16-bit result.
      {"twenty binary ones", "bin2dec " + std::string(20, '1')},
  };
  std::vector<std::unique_ptr<ScratchDirectory>> directories;
  std::vector<std::unique_ptr<Child>> runs;
  for (const auto& command : commands) {
    directories.push_back(std::make_unique<ScratchDirectory>());
    runs.push_back(
        std::make_unique<Child>(Invocation{{command.second}, {"PATH=/usr/bin"}},
                                directories.back()->path()));
  }
  for (std::size_t i = 0; i < commands.size(); ++i) {
    SCOPED_TRACE(commands[i].first);
    const Outcome outcome = runs[i]->Finish();
    EXPECT_TRUE(outcome.exited) << "killed by signal " << outcome.status;
    EXPECT_EQ(outcome.errors, "");
    const Tree files = directories[i]->Contents();
    if (outcome.status == 0) {
      // The log file holds the line shown last, and nothing else is left.
      const auto log = files.find("zambrik.txt");
      if (log == files.end()) {
        ADD_FAILURE() << "no log file";
        continue;
      }
      EXPECT_EQ(files.size(), 1u);
      EXPECT_EQ(outcome.output.compare(0, kBanner.size(), kBanner), 0)
          << testing::PrintToString(outcome.output.substr(0, 200));
      EXPECT_TRUE(EndsWith(outcome.output, "\r\n" + log->second));
      EXPECT_TRUE(EndsWith(log->second, "\r\n"));
      continue;
    }
    EXPECT_GE(outcome.status, 1);
    EXPECT_LE(outcome.status, 255);
    const std::optional<std::string> shown = ReportMessage(outcome.output);
    const auto message = MessageOfError().find(outcome.status);
    if (!shown.has_value()) {
      ADD_FAILURE() << "not a report: "
                    << testing::PrintToString(outcome.output);
    } else if (message == MessageOfError().end()) {
      ADD_FAILURE() << "error " << outcome.status << ": " << *shown;
    } else {
      EXPECT_EQ(*shown, message->second);
    }
    EXPECT_EQ(files, Tree());
  }
}

}  // namespace
