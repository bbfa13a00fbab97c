// zambrik.exe, the Windows build, run under Wine with standard input and
// output redirected, through the launcher that starts it with an exact
// command line. Beside each case the POSIX build runs on the same command
// tail and CMDLINE: the two write the same bytes (code page 437 from
// Windows, its UTF-8 from POSIX), leave the same files and end with the
// same status. A few cases check what only Windows does: the command line
// as typed, code page 437 bytes out, the import table.
//
// All runs of a test start together, so a test takes one five-second wait
// however many runs it holds.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "platform/cp437.h"

namespace {

namespace fs = std::filesystem;
using zambrik::DecodeUtf8;
using Clock = std::chrono::steady_clock;

/// A run that has not ended by then is taken to hang.
constexpr auto kTimeLimit = std::chrono::seconds(40);

/// Files by path relative to a directory; a directory itself as "name/".
using Tree = std::map<std::string, std::string>;

/// The Windows build's files, and Wine.
const std::string kWindowsBuild = ZAMBRIK_WINDOWS_BUILD;
const std::string kLauncher =
    kWindowsBuild + "/tests/windows/zambrik-launch.exe";
const std::string kWindowsZambrik = kWindowsBuild + "/zambrik.exe";
const std::string kWinePrefix = kWindowsBuild + "/wine-prefix";

std::string Wine() {
  const char* wine = std::getenv("ZAMBRIK_WINE");
  return wine != nullptr ? wine : "/usr/lib/wine/wine64";
}

/// A POSIX path as Wine's drive Z: names it.
std::string WindowsPath(const std::string& path) {
  std::string out = "Z:" + path;
  for (char& c : out) {
    if (c == '/') c = '\\';
  }
  return out;
}

/// A fresh directory, removed with everything in it at the end. Lower case,
/// since the program lower-cases the command line it takes the log file's
/// name from.
class ScratchDirectory {
 public:
  ScratchDirectory() {
    std::string name = "/tmp/zambrik-windows-XXXXXX";
    for (int attempt = 0; attempt < 1000 && path_.empty(); ++attempt) {
      name = "/tmp/zambrik-windows-XXXXXX";
      if (::mkdtemp(name.data()) == nullptr) break;
      const bool lower = std::none_of(name.begin(), name.end(), [](char c) {
        return c >= 'A' && c <= 'Z';
      });
      if (lower) {
        path_ = name;
      } else {
        ::rmdir(name.c_str());
      }
    }
    if (path_.empty()) ADD_FAILURE() << "no scratch directory";
  }
  ~ScratchDirectory() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::string& path() const { return path_; }

  void Create(const Tree& tree) const {
    for (const auto& [name, content] : tree) {
      const fs::path full = fs::path(path_) / name;
      if (!name.empty() && name.back() == '/') {
        fs::create_directories(full);
      } else {
        std::ofstream(full, std::ios::binary) << content;
      }
    }
  }

  Tree Contents() const {
    Tree tree;
    for (const fs::directory_entry& entry :
         fs::recursive_directory_iterator(path_)) {
      const std::string name =
          fs::relative(entry.path(), path_).generic_string();
      if (entry.is_directory()) {
        tree[name + "/"] = "";
        continue;
      }
      std::ifstream file(entry.path(), std::ios::binary);
      std::ostringstream content;
      content << file.rdbuf();
      tree[name] = content.str();
    }
    return tree;
  }

 private:
  std::string path_;
};

struct Outcome {
  int status = -1;  // the exit status, or -signal
  std::string output;
  Tree files;
};

/// One process, started at construction in a scratch directory of its own
/// with `tree` in it, standard input from `input` (through a file), output
/// to a file.
class Process {
 public:
  Process(std::vector<std::string> arguments,
          std::vector<std::string> environment, const std::string& input,
          const Tree& tree) {
    directory_.Create(tree);
    // Beside the directory, so that they are not among its files.
    input_path_ = directory_.path() + ".in";
    output_path_ = directory_.path() + ".out";
    std::ofstream(input_path_, std::ios::binary) << input;
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO,
                                     input_path_.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO,
                                     output_path_.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null",
                                     O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, directory_.path().c_str());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // No controlling terminal: no key can end a wait.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    start_ = Clock::now();
    const int error = ::posix_spawn(&pid_, argv[0], &actions, &attributes,
                                    argv.data(), envp.data());
    if (error != 0) {
      pid_ = -1;
      ADD_FAILURE() << "posix_spawn " << argv[0] << ": "
                    << std::strerror(error);
    }
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
  }

  ~Process() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    ::unlink(input_path_.c_str());
    ::unlink(output_path_.c_str());
  }
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  Outcome Finish() {
    Outcome outcome;
    if (pid_ <= 0) return outcome;
    int wait_status = 0;
    while (::waitpid(pid_, &wait_status, WNOHANG) != pid_) {
      if (Clock::now() - start_ > kTimeLimit) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &wait_status, 0);
        ADD_FAILURE() << "the run did not end within the time limit";
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    pid_ = -1;
    outcome.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status)
                                            : -WTERMSIG(wait_status);
    std::ifstream file(output_path_, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    outcome.output = content.str();
    outcome.files = directory_.Contents();
    return outcome;
  }

 private:
  ScratchDirectory directory_;
  std::string input_path_;
  std::string output_path_;
  pid_t pid_ = -1;
  Clock::time_point start_;
};

/// The environment Wine runs in: quiet, the prefix of the Windows build, and
/// UTF-8 for the arguments it hands to Windows.
std::vector<std::string> WineEnvironment(std::vector<std::string> more) {
  std::vector<std::string> environment = {
      "WINEPREFIX=" + kWinePrefix, "WINEDEBUG=-all",
      "WINEDLLOVERRIDES=mscoree,mshtml=;winemenubuilder.exe=d", "LANG=C.UTF-8",
      "PATH=/usr/bin:/bin"};
  if (const char* home = std::getenv("HOME")) {
    environment.push_back(std::string("HOME=") + home);
  }
  environment.insert(environment.end(), more.begin(), more.end());
  return environment;
}

/// zambrik.exe with `command_line` as the whole of its command line.
std::unique_ptr<Process> StartWindows(
    const std::string& command_line, const std::string& input, const Tree& tree,
    std::vector<std::string> environment = {}) {
  return std::make_unique<Process>(
      std::vector<std::string>{Wine(), kLauncher, WindowsPath(kWindowsZambrik),
                               command_line},
      WineEnvironment(std::move(environment)), input, tree);
}

/// The command tail of a Windows command line: this test's own reading of
/// the rule that the Windows host follows.
std::string Tail(const std::string& command_line) {
  std::size_t end = 0;
  if (!command_line.empty() && command_line[0] == '"') {
    end = command_line.find('"', 1);
    end = end == std::string::npos ? command_line.size() : end + 1;
  } else {
    end = command_line.find_first_of(" \t");
    if (end == std::string::npos) end = command_line.size();
  }
  return command_line.substr(end);
}

/// The POSIX build on the same command tail, CMDLINE the command line.
std::unique_ptr<Process> StartPosix(const std::string& command_line,
                                    const std::string& input, const Tree& tree,
                                    std::vector<std::string> environment = {}) {
  bool has_cmdline = false;
  for (const std::string& entry : environment) {
    has_cmdline = has_cmdline || entry.find("CMDLINE") != std::string::npos;
  }
  if (!has_cmdline) environment.push_back("CMDLINE=" + command_line);
  std::vector<std::string> arguments = {ZAMBRIK_BINARY};
  const std::string tail = Tail(command_line);
  if (!tail.empty()) arguments.push_back(tail);
  return std::make_unique<Process>(arguments, environment, input, tree);
}

/// Where a report names the failing place: the two builds put their code
/// at other addresses.
std::string MaskPosition(std::string text) {
  constexpr std::string_view kLabel = " an Adresse ";
  for (std::size_t at = text.find(kLabel); at != std::string::npos;
       at = text.find(kLabel, at + 1)) {
    const std::size_t position = at + kLabel.size();
    if (position + 9 <= text.size()) text.replace(position, 9, "XXXX:XXXX");
  }
  return text;
}

/// Control bytes and bytes from 0x80 up in hexadecimal, for messages.
std::string Readable(const std::string& bytes) {
  std::string out;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      out += hex;
    } else {
      out += c;
    }
  }
  return out;
}

struct Case {
  const char* name;
  std::string command_line;
  std::string input;
  Tree tree;
  std::vector<std::string> environment;
};

/// Runs every case on both builds at once and compares them.
void ExpectSameAsPosix(const std::vector<Case>& cases) {
  std::vector<std::unique_ptr<Process>> windows;
  std::vector<std::unique_ptr<Process>> posix;
  for (const Case& c : cases) {
    windows.push_back(
        StartWindows(c.command_line, c.input, c.tree, c.environment));
    posix.push_back(StartPosix(c.command_line, c.input, c.tree, c.environment));
  }
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    const Outcome on_windows = windows[i]->Finish();
    const Outcome on_posix = posix[i]->Finish();
    EXPECT_EQ(on_windows.status, on_posix.status);
    EXPECT_EQ(Readable(MaskPosition(on_windows.output)),
              Readable(MaskPosition(DecodeUtf8(on_posix.output))));
    Tree posix_files;
    for (const auto& [name, content] : on_posix.files) {
      posix_files[name] = DecodeUtf8(content);
    }
    EXPECT_EQ(on_windows.files, posix_files);
  }
}

TEST(WindowsBinary, CalculationsAsOnPosix) {
  ExpectSameAsPosix({
      {"addition", "zambrik 3+4", "", {}, {}},
      {"subtraction before multiplication", "zambrik 3*-2", "", {}, {}},
      {"sine", "zambrik sin 1", "", {}, {}},
      {"cosine", "zambrik cos 3", "", {}, {}},
      {"square root", "zambrik sqr 2", "", {}, {}},
      {"power", "zambrik 2^10", "", {}, {}},
      {"pi", "zambrik pi", "", {}, {}},
      {"the D form", "zambrik 1e16+1", "", {}, {}},
      {"decimal fractions", "zambrik 0.1+0.2", "", {}, {}},
      {"division", "zambrik 7\\2", "", {}, {}},
      {"whole-number division", "zambrik 7/2", "", {}, {}},
      {"mod", "zambrik -7 mod 2", "", {}, {}},
      {"and", "zambrik 12 and 10", "", {}, {}},
      {"binary", "zambrik dec2bin 10", "", {}, {}},
      {"hexadecimal", "zambrik &h2dec ff", "", {}, {}},
      {"no word", "zambrik hello", "", {}, {}},
  });
}

TEST(WindowsBinary, ErrorsAsOnPosix) {
  ExpectSameAsPosix({
      {"division by zero", "zambrik 7\\0", "", {}, {}},
      {"overflow", "zambrik 1d308*10", "", {}, {}},
      {"square root of a negative number", "zambrik sqr -1", "", {}, {}},
      // The log file is a directory: opening it stops with 75.
      {"log file a directory", "zambrik 3+4", "", {{"zambrik.txt/", ""}}, {}},
  });
}

TEST(WindowsBinary, TypedInputAsOnPosix) {
  ExpectSameAsPosix({
      {"a typed command", "zambrik", "3+4\r", {}, {}},
      {"an empty line", "zambrik", "\r", {}, {}},
      {"Escape", "zambrik", "12\x1b", {}, {}},
      {"input that runs out", "zambrik", "3+", {}, {}},
      {"a typed character of code page 437", "zambrik", "\x84\r", {}, {}},
  });
}

// The command line is the program's as typed: quotes and blanks reach the
// command tail and CMDLINE unchanged.
TEST(WindowsBinary, CommandLineAsTypedAsOnPosix) {
  ExpectSameAsPosix({
      {"blanks kept", "zambrik    3+4   ", "", {}, {}},
      {"a tab after the name", "zambrik\t3+4", "", {}, {}},
      {"quotes in the tail", "zambrik \"3 + 4\"", "", {}, {}},
      {"a quoted name", "\"zambrik\" 3+4", "", {}, {}},
      // Backslashes and quotes that Windows's argument rules would read.
      {"backslashes before quotes", "zambrik \"x y\\\\\" z", "", {}, {}},
      {"an escaped quote", "zambrik a\\\"b c\\\\", "", {}, {}},
      {"a quoted name and the tail at once", "\"zambrik\"3+4", "", {}, {}},
      {"the name in upper case with .EXE", "ZAMBRIK.EXE 3+4", "", {}, {}},
      {"a directory in the name", "logs\\zambrik 3+4", "", {{"logs/", ""}}, {}},
      {"a character outside code page 437", "zambrik 3+\u20ac", "", {}, {}},
      {"a character of code page 437", "zambrik 3+\u00e4", "", {}, {}},
      {"CMDLINE set by the user wins",
       "zambrik 3+4",
       "",
       {},
       {"CMDLINE=other 1"}},
  });
}

TEST(WindowsBinary, CommandLineAndCodePage437ReachTheOutput) {
  const std::string command_line = "zambrik  \"a\u00e4\"  ";
  std::unique_ptr<Process> run = StartWindows(command_line, "", {});
  const Outcome outcome = run->Finish();
  EXPECT_EQ(outcome.status, 0);
  // The whole command line as typed, its 'ä' the byte of code page 437.
  const std::string expected_line = "Cmdline=zambrik  \"a\x84\"  \r\n";
  EXPECT_NE(outcome.output.find(expected_line), std::string::npos)
      << Readable(outcome.output);
  EXPECT_EQ(outcome.output.find("\xC3"), std::string::npos)
      << "no UTF-8: " << Readable(outcome.output);
}

TEST(WindowsBinary, LauncherPassesTheExitStatus) {
  std::unique_ptr<Process> run = StartWindows("zambrik 7\\0", "", {});
  EXPECT_EQ(run->Finish().status, 11);
}

// The program imports only DLLs that every Windows has.
TEST(WindowsBinary, ImportsOnlySystemDlls) {
  const std::string command =
      "x86_64-w64-mingw32-objdump -p '" + kWindowsZambrik + "'";
  std::FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::vector<std::string> dlls;
  char line[512];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    const std::string text(line);
    const std::size_t at = text.find("DLL Name: ");
    if (at == std::string::npos) continue;
    std::string name = text.substr(at + 10);
    name.erase(name.find_last_not_of("\r\n") + 1);
    dlls.push_back(name);
  }
  EXPECT_EQ(::pclose(pipe), 0);
  EXPECT_EQ(dlls, (std::vector<std::string>{"KERNEL32.dll", "msvcrt.dll"}));
}

}  // namespace
