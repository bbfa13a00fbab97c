// The real zambrik binary, run as a user runs it: its own process, an
// explicit environment, standard input from /dev/null or a pipe, standard
// output to a file or a pipe, and a fresh scratch directory as its current
// directory. A run that hangs is killed after a time limit and fails its
// test. Runs that wait their five seconds are started together, so a test
// takes one wait however many of them it holds.

#include <signal.h>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "tests/binary_run.h"

namespace {

using zambrik::binary_run::Child;
using zambrik::binary_run::Clock;
using zambrik::binary_run::kTimeLimit;
using zambrik::binary_run::MaskPosition;
using zambrik::binary_run::Outcome;
using zambrik::binary_run::Output;
using zambrik::binary_run::ScratchDirectory;
using zambrik::binary_run::Tree;

/// The result's wait is 91 timer ticks, 4.99 s; a run that waits lasts at
/// least this long, however busy the machine.
constexpr double kWaitSeconds = 4.5;
/// Stands for the scratch directory in the texts of a case.
constexpr std::string_view kDirectory = "{dir}";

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
  /// typed, whatever path the binary itself has; "{dir}" stands for the
  /// scratch directory.
  std::string name;
};

/// The binary started on `invocation` in `directory`, "{dir}" in its
/// arguments and environment standing for the scratch directory.
std::unique_ptr<Child> Start(const Invocation& invocation,
                             const std::string& directory) {
  zambrik::binary_run::Invocation run;
  run.program = ZAMBRIK_BINARY;
  run.arguments = {Expand(invocation.name, directory)};
  for (const std::string& argument : invocation.arguments) {
    run.arguments.push_back(Expand(argument, directory));
  }
  run.environment = Expand(invocation.environment, directory);
  run.input = invocation.input;
  run.output = invocation.output;
  run.directory = directory;
  return std::make_unique<Child>(run);
}

constexpr std::string_view kLineEnd = "\r\n";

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
  /// All of standard output, with "{dir}" for the scratch directory; not
  /// checked for a closed pipe.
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
    runs.push_back(Start(c.invocation, c.subdirectory.empty()
                                           ? directory
                                           : directory + "/" + c.subdirectory));
  }
  std::vector<double> seconds;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    const Outcome outcome = runs[i]->Finish();
    const std::string& directory = directories[i]->path();
    EXPECT_TRUE(outcome.exited) << "killed by signal " << outcome.status;
    EXPECT_EQ(outcome.status, cases[i].status);
    if (cases[i].invocation.output == Output::kFile) {
      EXPECT_EQ(outcome.output, Expand(cases[i].output, directory));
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
  // 'Łódź': code page 437 has the 'ó' but neither 'Ł' nor 'ź', which come
  // in as "?".
  const std::string kLodz =
      "\xC5\x81\xC3\xB3"
      "d\xC5\xBA";
  const std::string kLodzHeld =
      "?\xC3\xB3"
      "d?";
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
       "0007:0050\r\n",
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
       "0007:0050\r\n",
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
      // A name with a blank goes into CMDLINE in quotes, and the program
      // takes it whole: the log lies beside the program.
      {"CMDLINE from a path with a blank",
       {{"3+4"},
        {"PATH=/usr/bin"},
        "",
        Output::kFile,
        "{dir}/my tools/zambrik"},
       {{"my tools/", ""}},
       "ZAMBRIK  Output also in {dir}/my tools/zambrik.txt\r\n"
       "Cmdline=\"{dir}/my tools/zambrik\" 3+4\r\n3 + 4 = 7\r\n",
       0,
       {{"my tools/", ""}, {"my tools/zambrik.txt", "3 + 4 = 7\r\n"}}},
      // The program lower-cases the name; the host finds the directory
      // whatever its case.
      {"CMDLINE from a path with capitals",
       {{"3+4"},
        {"PATH=/usr/bin"},
        "",
        Output::kFile,
        "{dir}/Downloads/zambrik"},
       {{"Downloads/", ""}},
       "ZAMBRIK  Output also in {dir}/downloads/zambrik.txt\r\n"
       "Cmdline={dir}/Downloads/zambrik 3+4\r\n3 + 4 = 7\r\n",
       0,
       {{"Downloads/", ""}, {"Downloads/zambrik.txt", "3 + 4 = 7\r\n"}}},
      // An old log of DOS's capitals is the LogFile: replaced, no second
      // file made.
      {"an old upper-case LogFile",
       {{"3+4"}, {"PATH=/usr/bin"}, "", Output::kFile, "{dir}/Tools/ZAMBRIK"},
       {{"Tools/", ""}, {"Tools/ZAMBRIK.TXT", kOldLog}},
       "ZAMBRIK  Output also in {dir}/tools/zambrik.txt\r\n"
       "Cmdline={dir}/Tools/ZAMBRIK 3+4\r\n3 + 4 = 7\r\n",
       0,
       {{"Tools/", ""}, {"Tools/ZAMBRIK.TXT", "3 + 4 = 7\r\n"}}},
      // A character that code page 437 lacks comes in as "?", and the
      // banner shows it so; the host finds the folder by the name as the
      // program holds it, and logs there.
      {"a path that code page 437 cannot hold",
       {{"3+4"},
        {"PATH=/usr/bin"},
        "",
        Output::kFile,
        "{dir}/" + kLodz + "/zambrik"},
       {{kLodz + "/", ""}},
       "ZAMBRIK  Output also in {dir}/" + kLodzHeld + "/zambrik.txt\r\n" +
           "Cmdline={dir}/" + kLodzHeld + "/zambrik 3+4\r\n3 + 4 = 7\r\n",
       0,
       {{kLodz + "/", ""}, {kLodz + "/zambrik.txt", "3 + 4 = 7\r\n"}}},
      // A quote of the name's own: quotes around it would end it there and
      // send the log elsewhere, so the name goes as typed, and the quote
      // in the file's own name, which no DOS name may hold, stops the open
      // with 64.
      {"CMDLINE from a path with a blank and a double quote",
       {{"3+4"}, {"PATH=/usr/bin"}, "", Output::kFile, "{dir}/a\"b c/zambrik"},
       {{"a\"b c/", ""}},
       "ZAMBRIK  Output also in {dir}/a\"b.txt\r\n"
       "Cmdline={dir}/a\"b c/zambrik 3+4\r\n3 + 4 = 7\r\n"
       "\r\nUnzul\xC3\xA4ssiger Dateiname in Zeile 450 von Modul ZAMBRIK  an "
       "Adresse 0007:0040\r\n",
       64,
       {{"a\"b c/", ""}}},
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

/// The output of a run of 'zambrik 3+4' by the path `program` whose log
/// goes to `log` ("{dir}" for the scratch directory).
std::string ShownFor(const std::string& program, const std::string& log) {
  std::string cmdline =
      program.find(' ') != std::string::npos ? "\"" + program + "\"" : program;
  return "ZAMBRIK  Output also in " + log + "\r\nCmdline=" + cmdline +
         " 3+4\r\n3 + 4 = 7\r\n";
}

// A program called by its path logs beside itself, in a folder of any name:
// the folders are the host's, and only the log file's own name must be a
// DOS name. A folder that is not there, a drive, a bad file name still stop.
TEST(BinaryTest, FoldersAsTheHostHasThem) {
  const std::string kLine = "3 + 4 = 7\r\n";
  const std::string kTarball = "zambrik-1.2.3-linux-x86_64";
  const std::string kOneDrive = "OneDrive - Contoso, Inc";
  const std::string kNotFound =
      "\r\nPfad nicht gefunden in Zeile 450 von Modul ZAMBRIK  an Adresse "
      "0007:0050\r\n";
  const std::string kBadName =
      "\r\nUnzul\xC3\xA4ssiger Dateiname in Zeile 450 von Modul ZAMBRIK  an "
      "Adresse 0007:0040\r\n";
  // 'Łódź' as the banner shows it, and 'Zürich', which code page 437 holds.
  const std::string kLodz =
      "\xC5\x81\xC3\xB3"
      "d\xC5\xBA";
  const std::string kLodzShown =
      "?\xC3\xB3"
      "d?";
  const std::string kZurich = "Z\xC3\xBCrich";
  const std::string kZurichShown = "z\xC3\xBCrich";
  const auto by_path = [](const std::string& program) {
    return Invocation({"3+4"}, {"PATH=/usr/bin"}, "", Output::kFile, program);
  };
  const std::vector<RunCase> cases = {
      // The tarball's own folder, called from the folder above it.
      {"the tarball's folder, two dots",
       by_path("./" + kTarball + "/zambrik"),
       {{kTarball + "/", ""}},
       ShownFor("./" + kTarball + "/zambrik", "./" + kTarball + "/zambrik.txt"),
       0,
       {{kTarball + "/", ""}, {kTarball + "/zambrik.txt", kLine}}},
      {"a dot in a user's folder",
       by_path("{dir}/first.last/bin/zambrik"),
       {{"first.last/", ""}, {"first.last/bin/", ""}},
       ShownFor("{dir}/first.last/bin/zambrik",
                "{dir}/first.last/bin/zambrik.txt"),
       0,
       {{"first.last/", ""},
        {"first.last/bin/", ""},
        {"first.last/bin/zambrik.txt", kLine}}},
      // Quoted for the blanks; the comma, and the capitals that the
      // program's rule lowers, are found as they are.
      {"blanks, a comma and capitals",
       by_path("{dir}/" + kOneDrive + "/zambrik"),
       {{kOneDrive + "/", ""}},
       ShownFor("{dir}/" + kOneDrive + "/zambrik",
                "{dir}/onedrive - contoso, inc/zambrik.txt"),
       0,
       {{kOneDrive + "/", ""}, {kOneDrive + "/zambrik.txt", kLine}}},
      {"a plus sign and brackets",
       by_path("{dir}/a+b/[x]/zambrik"),
       {{"a+b/", ""}, {"a+b/[x]/", ""}},
       ShownFor("{dir}/a+b/[x]/zambrik", "{dir}/a+b/[x]/zambrik.txt"),
       0,
       {{"a+b/", ""}, {"a+b/[x]/", ""}, {"a+b/[x]/zambrik.txt", kLine}}},
      {"letters code page 437 lacks",
       by_path("{dir}/" + kLodz + "/zambrik"),
       {{kLodz + "/", ""}},
       ShownFor("{dir}/" + kLodzShown + "/zambrik",
                "{dir}/" + kLodzShown + "/zambrik.txt"),
       0,
       {{kLodz + "/", ""}, {kLodz + "/zambrik.txt", kLine}}},
      {"a letter of code page 437 in capitals",
       by_path("{dir}/" + kZurich + "/zambrik"),
       {{kZurich + "/", ""}},
       ShownFor("{dir}/" + kZurich + "/zambrik",
                "{dir}/" + kZurichShown + "/zambrik.txt"),
       0,
       {{kZurich + "/", ""}, {kZurich + "/zambrik.txt", kLine}}},
      // What stops as before.
      {"a folder of that kind that is not there",
       by_path("{dir}/a+b/zambrik"),
       {},
       ShownFor("{dir}/a+b/zambrik", "{dir}/a+b/zambrik.txt") + kNotFound,
       76,
       {}},
      {"a folder for a letter the code page has that is not there",
       by_path("{dir}/L\xC3\xB3"
               "d\xC5\xBA/zambrik"),
       {{kLodz + "/", ""}},
       ShownFor("{dir}/L\xC3\xB3"
                "d?/zambrik",
                "{dir}/l\xC3\xB3"
                "d?/zambrik.txt") +
           kNotFound,
       76,
       {{kLodz + "/", ""}}},
      {"the user's CMDLINE naming a missing folder",
       {{"3+4"}, {"CMDLINE={dir}/first.last/zambrik 3+4"}},
       {},
       "ZAMBRIK  Output also in {dir}/first.last/zambrik.txt\r\n"
       "Cmdline={dir}/first.last/zambrik 3+4\r\n3 + 4 = 7\r\n" +
           kNotFound,
       76,
       {}},
      {"the user's CMDLINE naming a drive",
       {{"3+4"}, {"CMDLINE=C:\\first.last\\zambrik 3+4"}},
       {{"zambrik.txt", kOldLog}},
       "ZAMBRIK  Output also in c:\\first.last\\zambrik.txt\r\n"
       "Cmdline=C:\\first.last\\zambrik 3+4\r\n3 + 4 = 7\r\n" +
           kNotFound,
       76,
       {{"zambrik.txt", kOldLog}}},
      {"the user's CMDLINE naming a bad file name in a good folder",
       {{"3+4"}, {"CMDLINE={dir}/a+b/a+b 3+4"}},
       {{"a+b/", ""}},
       "ZAMBRIK  Output also in {dir}/a+b/a+b.txt\r\n"
       "Cmdline={dir}/a+b/a+b 3+4\r\n3 + 4 = 7\r\n" +
           kBadName,
       64,
       {{"a+b/", ""}}},
  };
  RunTogether(cases);
}

/// `count` entries as a container or a CI job holds them, none of them
/// CMDLINE, and then `more`.
std::vector<std::string> LargeEnvironment(std::size_t count,
                                          std::vector<std::string> more = {}) {
  std::vector<std::string> entries;
  for (std::size_t i = 0; i < count; ++i) {
    entries.push_back("SERVICE_" + std::to_string(i) +
                      "_PORT=tcp://10.0.0.1:" + std::to_string(1000 + i));
  }
  entries.insert(entries.end(), more.begin(), more.end());
  return entries;
}

// A modern environment: hundreds of entries, and names that hold the word
// CMDLINE. The entry named CMDLINE comes first, the user's or the host's
// own, so no other entry names the log and the 255 entries the program
// searches always hold it.
TEST(BinaryTest, ModernEnvironmentsLogWhereTheCommandLineSays) {
  const std::string notes = "my own notes\n";
  const std::string shown = kBanner + "Cmdline=zambrik 3+4\r\n3 + 4 = 7\r\n";
  const std::vector<RunCase> cases = {
      {"300 entries, no CMDLINE",
       {{"3+4"}, LargeEnvironment(300)},
       {},
       shown,
       0,
       {{"zambrik.txt", "3 + 4 = 7\r\n"}}},
      {"the user's CMDLINE after 300 entries",
       {{"3+4"}, LargeEnvironment(300, {"CMDLINE=calc 1+1"})},
       {},
       "ZAMBRIK  Output also in calc.txt\r\nCmdline=calc 1+1\r\n"
       "3 + 4 = 7\r\n",
       0,
       {{"calc.txt", "3 + 4 = 7\r\n"}}},
      {"JOB_CMDLINE names no log",
       {{"3+4"}, {"JOB_CMDLINE={dir}/notes --fast"}},
       {{"notes.txt", notes}},
       shown,
       0,
       {{"notes.txt", notes}, {"zambrik.txt", "3 + 4 = 7\r\n"}}},
      {"GRUB_CMDLINE_LINUX names no log",
       {{"3+4"}, {"GRUB_CMDLINE_LINUX=quiet splash"}},
       {},
       shown,
       0,
       {{"zambrik.txt", "3 + 4 = 7\r\n"}}},
      {"XCMDLINEX names no log",
       {{"3+4"}, {"XCMDLINEX=x y", "PATH=/opt/CMDLINE/bin"}},
       {},
       shown,
       0,
       {{"zambrik.txt", "3 + 4 = 7\r\n"}}},
      {"the user's CMDLINE behind one that holds the word",
       {{"3+4"}, {"JOB_CMDLINE={dir}/notes --fast", "CMDLINE=calc 1+1"}},
       {{"notes.txt", notes}},
       "ZAMBRIK  Output also in calc.txt\r\nCmdline=calc 1+1\r\n"
       "3 + 4 = 7\r\n",
       0,
       {{"notes.txt", notes}, {"calc.txt", "3 + 4 = 7\r\n"}}},
  };
  RunTogether(cases);
}

TEST(BinaryTest, RunsThatEndBeforeTheWait) {
  // The division's own place in the program: the same position on every
  // build.
  const std::string report_tail =
      " in Zeile 450 von Modul ZAMBRIK  an Adresse 0004:0080\r\n";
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
  const std::unique_ptr<Child> started =
      Start({{"3+4"}, {"CMDLINE=zambrik 3+4"}}, directory.path());
  Child& run = *started;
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
    runs.push_back(Start(Invocation{{command.second}, {"PATH=/usr/bin"}},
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

// A script's runs with ZAMBRIK_WAIT=0 skip the timed waits and are otherwise
// the runs without it, byte for byte: standard output, the files left, the
// exit status. Each pair runs side by side; the run without the entry waits
// its full time, the run with it ends before that time is up.
TEST(BinaryTest, ZambrikWaitZeroSkipsTheWaitsAndNothingElse) {
  const struct {
    const char* name;
    Invocation invocation;
    Tree before;
  } kCases[] = {
      {"a result",
       {{"3+4"}, {"CMDLINE=zambrik 3+4"}},
       {{"zambrik.txt", kOldLog}}},
      {"a typed command", {{}, {"CMDLINE=zambrik"}, "3+4\r"}, {}},
      {"the list", {{"?"}, {"CMDLINE=zambrik ?"}}, {}},
      {"the log in a missing directory",
       {{"1+1"}, {"CMDLINE=missing/calc 1+1"}},
       {}},
      {"the CMDLINE the host adds", {{"sqr", "2"}, {"PATH=/usr/bin"}}, {}},
  };
  std::vector<std::unique_ptr<ScratchDirectory>> directories;
  std::vector<std::unique_ptr<Child>> runs;
  for (const auto& c : kCases) {
    for (const bool skip : {false, true}) {
      Invocation invocation = c.invocation;
      if (skip) invocation.environment.push_back("ZAMBRIK_WAIT=0");
      directories.push_back(std::make_unique<ScratchDirectory>());
      directories.back()->Create(c.before);
      runs.push_back(Start(invocation, directories.back()->path()));
    }
  }
  // The runs that skip the waits first: a run's time is taken when it is
  // found ended.
  std::vector<Outcome> skips;
  for (std::size_t i = 0; i < std::size(kCases); ++i) {
    skips.push_back(runs[2 * i + 1]->Finish());
  }
  for (std::size_t i = 0; i < std::size(kCases); ++i) {
    SCOPED_TRACE(kCases[i].name);
    const Outcome waited = runs[2 * i]->Finish();
    const Outcome& skipped = skips[i];
    EXPECT_TRUE(waited.exited);
    EXPECT_TRUE(skipped.exited);
    EXPECT_EQ(skipped.status, waited.status);
    EXPECT_EQ(skipped.output, waited.output);
    EXPECT_EQ(skipped.errors, "");
    EXPECT_EQ(directories[2 * i + 1]->Contents(),
              directories[2 * i]->Contents());
    EXPECT_GE(waited.seconds, kWaitSeconds);
    EXPECT_LT(skipped.seconds, kWaitSeconds);
  }
}

}  // namespace
