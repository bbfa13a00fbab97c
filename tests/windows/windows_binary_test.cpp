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

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/utf8.h"
#include "tests/binary_run.h"

namespace {

using zambrik::DecodeUtf8;
using zambrik::binary_run::Child;
using zambrik::binary_run::Outcome;
using zambrik::binary_run::ScratchDirectory;
using zambrik::binary_run::Tree;

/// A run that has not ended by then is taken to hang: Wine's start takes
/// its time on a busy machine.
constexpr auto kTimeLimit = std::chrono::seconds(40);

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

/// Stands for the scratch directory, as Windows names it, in the arguments
/// of a run.
constexpr std::string_view kWindowsDirectory = "{windir}";

/// One run in a scratch directory of its own with `tree` in it, standard
/// input `input`.
class Process {
 public:
  Process(std::string program, std::vector<std::string> arguments,
          std::vector<std::string> environment, const std::string& input,
          const Tree& tree) {
    directory_.Create(tree);
    for (std::string& argument : arguments) argument = InDirectory(argument);
    for (std::string& entry : environment) entry = InDirectory(entry);
    zambrik::binary_run::Invocation run;
    run.program = std::move(program);
    run.arguments = std::move(arguments);
    run.environment = std::move(environment);
    run.input = input;
    run.directory = directory_.path();
    run.time_limit = kTimeLimit;
    child_ = std::make_unique<Child>(run);
  }

  /// `text` with each "{windir}" standing for the scratch directory as
  /// Windows names it.
  std::string InDirectory(std::string text) const {
    const std::string directory = WindowsPath(directory_.path());
    for (std::size_t at = text.find(kWindowsDirectory); at != std::string::npos;
         at = text.find(kWindowsDirectory, at + directory.size())) {
      text.replace(at, kWindowsDirectory.size(), directory);
    }
    return text;
  }

  /// Waits for the end; the outcome, and the files the run left.
  Outcome Finish(Tree* files) {
    const Outcome outcome = child_->Finish();
    *files = directory_.Contents();
    return outcome;
  }

 private:
  ScratchDirectory directory_;
  std::unique_ptr<Child> child_;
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

/// zambrik.exe with `command_line` as the whole of its command line; or
/// the file `program` (a Windows path, in which "{windir}" stands for the
/// scratch directory), a copy that `tree` puts there.
std::unique_ptr<Process> StartWindows(
    const std::string& command_line, const std::string& input, const Tree& tree,
    std::vector<std::string> environment = {},
    const std::string& program = WindowsPath(kWindowsZambrik)) {
  return std::make_unique<Process>(
      Wine(),
      std::vector<std::string>{Wine(), kLauncher, program, command_line},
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
    has_cmdline = has_cmdline || entry.rfind("CMDLINE=", 0) == 0;
  }
  if (!has_cmdline) environment.push_back("CMDLINE=" + command_line);
  std::vector<std::string> arguments = {"zambrik"};
  const std::string tail = Tail(command_line);
  if (!tail.empty()) arguments.push_back(tail);
  return std::make_unique<Process>(ZAMBRIK_BINARY, arguments, environment,
                                   input, tree);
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
    Tree windows_files;
    Tree posix_files;
    const Outcome on_windows = windows[i]->Finish(&windows_files);
    const Outcome on_posix = posix[i]->Finish(&posix_files);
    EXPECT_TRUE(on_windows.exited);
    EXPECT_EQ(on_windows.status, on_posix.status);
    // Failure positions included: each place has the same on every host.
    EXPECT_EQ(Readable(on_windows.output),
              Readable(DecodeUtf8(on_posix.output)));
    for (auto& [name, content] : posix_files) content = DecodeUtf8(content);
    EXPECT_EQ(windows_files, posix_files);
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

// Each failing operation reports the same line, its position included, on
// both builds.
TEST(WindowsBinary, ErrorsAsOnPosix) {
  ExpectSameAsPosix({
      {"division by zero", "zambrik 7\\0", "", {}, {}},
      {"zero by zero", "zambrik 0\\0", "", {}, {}},
      {"overflow", "zambrik 1d308*10", "", {}, {}},
      {"overflow of a sum", "zambrik 1d308+1d308", "", {}, {}},
      {"overflow of a difference", "zambrik -1d308-1d308", "", {}, {}},
      {"whole-number division by zero", "zambrik 7/0", "", {}, {}},
      {"remainder by zero", "zambrik 7 mod 0", "", {}, {}},
      {"beyond 16 bits", "zambrik dec2bin 40000", "", {}, {}},
      {"beyond 32 bits", "zambrik 1e10/2", "", {}, {}},
      {"a power beyond a double", "zambrik 10^308.3", "", {}, {}},
      {"a power beyond any range", "zambrik 2^40000", "", {}, {}},
      {"a power beyond the extended range", "zambrik 2^20000", "", {}, {}},
      {"zero to a negative power", "zambrik 0^&hffff", "", {}, {}},
      {"a negative base", "zambrik &hffff^0.5", "", {}, {}},
      {"square root of a negative number", "zambrik sqr &hffff", "", {}, {}},
      {"sine beyond 2^31", "zambrik sin 1e10", "", {}, {}},
      {"cosine beyond 2^31", "zambrik cos 1e10", "", {}, {}},
      {"a number beyond a double", "zambrik 1e400+1", "", {}, {}},
      {"a number at the double's limit", "zambrik 1.8d308\\1", "", {}, {}},
      {"a 16-bit suffix", "zambrik 40000%+1", "", {}, {}},
      {"a 32-bit suffix", "zambrik 3e9&+1", "", {}, {}},
      {"a hexadecimal 16-bit suffix", "zambrik &h10000%+1", "", {}, {}},
      {"a hexadecimal 32-bit suffix", "zambrik &h100000000&+1", "", {}, {}},
      {"a log name no DOS path may hold", "a+b 3+4", "", {}, {}},
      {"the log's directory missing", "nodir\\zambrik 3+4", "", {}, {}},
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

// A modern environment: hundreds of entries, and names that hold the word.
// The entry named CMDLINE comes first on both, the user's or the host's
// own, and no other names the log.
TEST(WindowsBinary, ModernEnvironmentsAsOnPosix) {
  std::vector<std::string> many;
  for (int i = 0; i < 300; ++i) {
    many.push_back("SERVICE_" + std::to_string(i) +
                   "_PORT=tcp://10.0.0.1:" + std::to_string(1000 + i));
  }
  std::vector<std::string> many_then_cmdline = many;
  many_then_cmdline.push_back("CMDLINE=calc 1+1");
  const std::string notes = "my own notes\n";
  ExpectSameAsPosix({
      {"300 entries", "zambrik 3+4", "", {}, many},
      {"the user's CMDLINE after 300 entries",
       "zambrik 3+4",
       "",
       {},
       many_then_cmdline},
      {"JOB_CMDLINE names no log",
       "zambrik 3+4",
       "",
       {{"notes.txt", notes}},
       {"JOB_CMDLINE=notes --fast"}},
      {"GRUB_CMDLINE_LINUX names no log",
       "zambrik 3+4",
       "",
       {},
       {"GRUB_CMDLINE_LINUX=quiet splash"}},
      {"XCMDLINEX names no log", "zambrik 3+4", "", {}, {"XCMDLINEX=x y"}},
      {"the user's CMDLINE behind one that holds the word",
       "zambrik 3+4",
       "",
       {{"notes.txt", notes}},
       {"JOB_CMDLINE=notes --fast", "CMDLINE=calc 1+1"}},
  });
}

// A user's CMDLINE that names what is not there, or a file name no DOS name
// may be, stops as before, with the same bytes on both builds: 76 for a
// drive or a folder that is not there (one that no Windows folder can be
// among them), 64 for the file's own name.
TEST(WindowsBinary, UsersCmdlineStopsAsOnPosix) {
  ExpectSameAsPosix({
      {"a drive that is not there",
       "zambrik 3+4",
       "",
       {},
       {"CMDLINE=Q:\\first.last\\zambrik 3+4"}},
      {"a folder that is not there",
       "zambrik 3+4",
       "",
       {},
       {"CMDLINE=first.last\\zambrik 3+4"}},
      {"a folder no Windows folder can be",
       "zambrik 3+4",
       "",
       {},
       {"CMDLINE=a?b\\zambrik 3+4"}},
      {"a bad file name in a folder that is there",
       "zambrik 3+4",
       "",
       {{"first.last/", ""}},
       {"CMDLINE=first.last\\a+b 3+4"}},
  });
}

/// The whole content of the file at `path`.
std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in),
                     std::istreambuf_iterator<char>());
}

std::string LowerCase(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  }
  return text;
}

// A program under "C:\Program Files" must be called by its quoted path, and
// cmd.exe takes a tab as a blank: each way of calling the program logs
// beside it, or in the current directory for a name without a directory.
TEST(WindowsBinary, ProgramInAFolderWithABlank) {
  const std::string program = ReadWhole(kWindowsZambrik);
  ASSERT_FALSE(program.empty());
  const std::string copy = "{windir}\\my tools\\zambrik.exe";
  const Tree tree = {{"my tools/", ""}, {"my tools/zambrik.exe", program}};
  const struct {
    const char* name;
    std::string command_line;  // "{windir}" for the scratch directory
    std::string log;           // its path in the scratch directory
    std::string log_name;      // as the banner names it
    std::string line;
  } cases[] = {
      {"the quoted path", "\"{windir}\\my tools\\zambrik.exe\" 3+4",
       "my tools/zambrik.txt", "{windir}\\my tools\\zambrik.txt", "3 + 4 = 7"},
      {"the quoted path without .exe", "\"{windir}\\my tools\\zambrik\" 3+5",
       "my tools/zambrik.txt", "{windir}\\my tools\\zambrik.txt", "3 + 5 = 8"},
      {"the quoted name", "\"zambrik\" 3+6", "zambrik.txt", "zambrik.txt",
       "3 + 6 = 9"},
      // What cmd.exe passes on for 'zambrik<TAB>3+8 > out.txt'.
      {"a tab after the name", "zambrik\t3+8 ", "zambrik.txt", "zambrik.txt",
       "3 + 8 = 11"},
  };
  std::vector<std::unique_ptr<Process>> runs;
  for (const auto& c : cases) {
    runs.push_back(StartWindows(c.command_line, "", tree, {}, copy));
  }
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.name);
    Tree files;
    const Outcome outcome = runs[i]->Finish(&files);
    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.status, 0);
    // The banner names the log in lower case, as the program's rule has it;
    // the command line is shown as it came.
    EXPECT_EQ(Readable(outcome.output),
              Readable("ZAMBRIK  Output also in " +
                       LowerCase(runs[i]->InDirectory(c.log_name)) +
                       "\r\nCmdline=" + runs[i]->InDirectory(c.command_line) +
                       "\r\n" + c.line + "\r\n"));
    // The copy of the program, too large to show, is left out.
    EXPECT_EQ(files.erase("my tools/zambrik.exe"), 1u);
    EXPECT_EQ(files, (Tree{{"my tools/", ""}, {c.log, c.line + "\r\n"}}));
  }
}

// PowerShell starts a program that its PATH search found with the path it
// found, quoted ("C:\Program Files\ZAMBRIK\zambrik.exe" 3+4 for a typed
// 'zambrik 3+4'), and the program takes the name as typed: the log goes
// into the current folder, as from cmd.exe. A path the user wrote keeps
// its folder. The stand-ins for the PowerShell hosts are the launcher under
// their names; the zip's folder, with a blank in its path, and another are on
// PATH (Wine puts WINEPATH in front of it).
TEST(WindowsBinary, CalledByNameFromPowerShell) {
  const std::string program = ReadWhole(kWindowsZambrik);
  const std::string launcher = ReadWhole(kLauncher);
  ASSERT_FALSE(program.empty());
  ASSERT_FALSE(launcher.empty());
  const Tree tree = {{"my zip/", ""},
                     {"my zip/ZAMBRIK/", ""},
                     {"my zip/ZAMBRIK/zambrik.exe", program},
                     {"tools/", ""},
                     {"tools/calc.exe", program},
                     {"copy/", ""},
                     {"copy/zambrik.exe", program},
                     {"shells/", ""},
                     {"shells/powershell.exe", launcher},
                     {"shells/pwsh.exe", launcher},
                     {"shells/powershell_ise.exe", launcher},
                     {"shells/zambrik-launch.exe", launcher}};
  const std::string on_path = "{windir}\\my zip\\ZAMBRIK\\zambrik.exe";
  const std::string copy = "{windir}\\copy\\zambrik.exe";
  const struct {
    const char* name;
    const char* parent;
    std::string program;
    std::string command_line;  // "{windir}" for the scratch directory
    std::string log;           // its path in the scratch directory
    std::string log_name;      // as the banner names it
    std::string shown;         // the command line as the program shows it
    std::string line;
  } cases[] = {
      {"Windows PowerShell", "powershell.exe", on_path,
       "\"" + on_path + "\" 3+4", "zambrik.txt", "zambrik.txt", "zambrik 3+4",
       "3 + 4 = 7"},
      {"PowerShell 7", "pwsh.exe", on_path, "\"" + on_path + "\" 3+5",
       "zambrik.txt", "zambrik.txt", "zambrik 3+5", "3 + 5 = 8"},
      {"the ISE of Windows PowerShell", "powershell_ise.exe", on_path,
       "\"" + on_path + "\" 3+9", "zambrik.txt", "zambrik.txt", "zambrik 3+9",
       "3 + 9 = 12"},
      // The path as PowerShell found it, not as the file system spells it.
      // Not quoted, in another case than the file system's: the name is
      // the command line's.
      {"a path without a blank, unquoted", "pwsh.exe",
       "{windir}\\tools\\calc.exe", "{windir}\\TOOLS\\CALC.EXE 3+6", "calc.txt",
       "calc.txt", "CALC 3+6", "3 + 6 = 9"},
      // What PowerShell writes for '& "...\copy\zambrik.exe" 3+4' or, in
      // the scratch folder, 'copy\zambrik 3+4': PATH leads elsewhere.
      {"a path PATH does not give", "pwsh.exe", copy, "\"" + copy + "\" 3+7",
       "copy/zambrik.txt", "{windir}\\copy\\zambrik.txt",
       "\"" + copy + "\" 3+7", "3 + 7 = 10"},
      // Any other parent: the path was typed.
      {"the same path from another program", "zambrik-launch.exe", on_path,
       "\"" + on_path + "\" 3+8", "my zip/ZAMBRIK/zambrik.txt",
       "{windir}\\my zip\\ZAMBRIK\\zambrik.txt", "\"" + on_path + "\" 3+8",
       "3 + 8 = 11"},
  };
  std::vector<std::unique_ptr<Process>> runs;
  for (const auto& c : cases) {
    runs.push_back(std::make_unique<Process>(
        Wine(),
        std::vector<std::string>{Wine(),
                                 "{windir}\\shells\\" + std::string(c.parent),
                                 c.program, c.command_line},
        WineEnvironment({"WINEPATH={windir}\\my zip\\ZAMBRIK;{windir}\\tools"}),
        "", tree));
  }
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.name);
    Tree files;
    const Outcome outcome = runs[i]->Finish(&files);
    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(Readable(outcome.output),
              Readable("ZAMBRIK  Output also in " +
                       LowerCase(runs[i]->InDirectory(c.log_name)) +
                       "\r\nCmdline=" + runs[i]->InDirectory(c.shown) + "\r\n" +
                       c.line + "\r\n"));
    Tree logs;
    for (const auto& [name, content] : files) {
      if (name.size() > 4 && name.substr(name.size() - 4) == ".txt") {
        logs[name] = content;
      }
    }
    EXPECT_EQ(logs, (Tree{{c.log, c.line + "\r\n"}}));
  }
}

// A program called by its path logs beside itself, in a folder of any
// name: the folders are the system's, and only the log file's own name must
// be a DOS name. A folder whose name code page 437 cannot hold comes in
// with "?" for what it lacks, as the banner shows it, and is found again.
// A folder that is not there and a bad file name stop as before.
TEST(WindowsBinary, FoldersAsWindowsHasThem) {
  const std::string program = ReadWhole(kWindowsZambrik);
  ASSERT_FALSE(program.empty());
  // 'Łódź': code page 437 has the 'ó' (0xA2), neither 'Ł' nor 'ź'; of
  // '文档' it has neither character.
  const std::string lodz = "\u0141\u00f3d\u017a";
  const std::string lodz_held =
      "?\xA2"
      "d?";
  const std::string documents = "\u6587\u6863";
  const std::string zip = "zambrik-1.2.3-win64/ZAMBRIK";
  const std::string onedrive = "OneDrive - Contoso, Inc";
  const Tree tree = {{"zambrik-1.2.3-win64/", ""},
                     {zip + "/", ""},
                     {zip + "/zambrik.exe", program},
                     {"first.last/", ""},
                     {"first.last/zambrik.exe", program},
                     {onedrive + "/", ""},
                     {onedrive + "/zambrik.exe", program},
                     {"a+b/", ""},
                     {"a+b/[x]/", ""},
                     {"a+b/[x]/zambrik.exe", program},
                     {lodz + "/", ""},
                     {lodz + "/zambrik.exe", program},
                     {documents + "/", ""},
                     {documents + "/zambrik.exe", program}};
  const std::string kNotFound =
      "\r\nPfad nicht gefunden in Zeile 450 von Modul ZAMBRIK  an Adresse "
      "0007:0050\r\n";
  const std::string kBadName =
      "\r\nUnzul\x84ssiger Dateiname in Zeile 450 von Modul ZAMBRIK  an "
      "Adresse 0007:0040\r\n";
  const struct {
    const char* name;
    std::string program;       // a Windows path below the scratch directory
    std::string command_line;  // "{windir}" for the scratch directory
    std::string held;          // the command line as the program holds it
    std::string log_name;      // as the banner names it, before lower case
    std::string log;           // its path in the scratch directory, or ""
    std::string report;        // after the lines, for a stop
    int status;
  } cases[] = {
      // What PowerShell writes for '.\zambrik 3+4' in the zip's folder.
      {"the zip's folder", zip + "/zambrik.exe",
       "{windir}\\zambrik-1.2.3-win64\\ZAMBRIK\\zambrik.exe 3+4",
       "{windir}\\zambrik-1.2.3-win64\\ZAMBRIK\\zambrik.exe 3+4",
       "{windir}\\zambrik-1.2.3-win64\\ZAMBRIK\\zambrik.txt",
       zip + "/zambrik.txt", "", 0},
      {"a dot in a user's folder", "first.last/zambrik.exe",
       "\"{windir}\\first.last\\zambrik.exe\" 3+4",
       "\"{windir}\\first.last\\zambrik.exe\" 3+4",
       "{windir}\\first.last\\zambrik.txt", "first.last/zambrik.txt", "", 0},
      {"blanks and a comma", onedrive + "/zambrik.exe",
       "\"{windir}\\" + onedrive + "\\zambrik.exe\" 3+4",
       "\"{windir}\\" + onedrive + "\\zambrik.exe\" 3+4",
       "{windir}\\" + onedrive + "\\zambrik.txt", onedrive + "/zambrik.txt", "",
       0},
      {"a plus sign and brackets", "a+b/[x]/zambrik.exe",
       "{windir}\\a+b\\[x]\\zambrik.exe 3+4",
       "{windir}\\a+b\\[x]\\zambrik.exe 3+4", "{windir}\\a+b\\[x]\\zambrik.txt",
       "a+b/[x]/zambrik.txt", "", 0},
      {"letters code page 437 lacks", lodz + "/zambrik.exe",
       "\"{windir}\\" + lodz + "\\zambrik.exe\" 3+4",
       "\"{windir}\\" + lodz_held + "\\zambrik.exe\" 3+4",
       "{windir}\\" + lodz_held + "\\zambrik.txt", lodz + "/zambrik.txt", "",
       0},
      {"no letter code page 437 has", documents + "/zambrik.exe",
       "\"{windir}\\" + documents + "\\zambrik.exe\" 3+4",
       "\"{windir}\\??\\zambrik.exe\" 3+4", "{windir}\\??\\zambrik.txt",
       documents + "/zambrik.txt", "", 0},
      // A command line that names what is not there.
      {"a folder of that kind that is not there", lodz + "/zambrik.exe",
       "\"{windir}\\L\u00f3d\u017a\\zambrik.exe\" 3+4",
       "\"{windir}\\L\xA2"
       "d?\\zambrik.exe\" 3+4",
       "{windir}\\L\xA2"
       "d?\\zambrik.txt",
       "", kNotFound, 76},
      {"a bad file name in a good folder", "a+b/[x]/zambrik.exe",
       "{windir}\\a+b\\[x]\\a+b.exe 3+4", "{windir}\\a+b\\[x]\\a+b.exe 3+4",
       "{windir}\\a+b\\[x]\\a+b.txt", "", kBadName, 64},
  };
  std::vector<std::unique_ptr<Process>> runs;
  for (const auto& c : cases) {
    std::string program = "{windir}\\" + c.program;
    for (char& ch : program) {
      if (ch == '/') ch = '\\';
    }
    runs.push_back(StartWindows(c.command_line, "", tree, {}, program));
  }
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.name);
    Tree files;
    const Outcome outcome = runs[i]->Finish(&files);
    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(Readable(outcome.output),
              Readable("ZAMBRIK  Output also in " +
                       LowerCase(runs[i]->InDirectory(c.log_name)) +
                       "\r\nCmdline=" + runs[i]->InDirectory(c.held) +
                       "\r\n3 + 4 = 7\r\n" + c.report));
    Tree logs;
    for (const auto& [name, content] : files) {
      if (name.size() > 4 && name.substr(name.size() - 4) == ".txt") {
        logs[name] = content;
      }
    }
    const Tree expected =
        c.log.empty() ? Tree() : Tree{{c.log, "3 + 4 = 7\r\n"}};
    EXPECT_EQ(logs, expected);
  }
}

TEST(WindowsBinary, CommandLineAndCodePage437ReachTheOutput) {
  const std::string command_line = "zambrik  \"a\u00e4\"  ";
  std::unique_ptr<Process> run = StartWindows(command_line, "", {});
  Tree files;
  const Outcome outcome = run->Finish(&files);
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
  Tree files;
  EXPECT_EQ(run->Finish(&files).status, 11);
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
