#pragma once

// The command line of a Windows process as the program takes it: the
// command tail, the CMDLINE entry a DOS shell handed to every program it
// started, and the name the user typed, which PowerShell does not pass on.
//
// cmd.exe starts a program with the command line as typed, so 'zambrik 3+4'
// logs to zambrik.txt in the current folder. PowerShell, for the same typed
// command, writes the path its own PATH search found:
//   "C:\Program Files\ZAMBRIK\zambrik.exe" 3+4
// and the log would go beside the program. When the parent is PowerShell
// and a PATH search for the program's name finds exactly that path, the
// name is taken as typed instead:
//   parent           command line                      taken as
//   powershell.exe   "C:\Program Files\ZAMBRIK\zambrik.exe" 3+4
//                                                      zambrik 3+4
//   pwsh.exe         C:\zip\ZAMBRIK\zambrik.exe 3+4    zambrik 3+4
//   pwsh.exe         "D:\copy\zambrik.exe" 3+4         (as it is: PATH
//                                                       finds another)
//   pwsh.exe         zambrik 3+4                       (as it is: no path)
//   cmd.exe          "C:\Program Files\ZAMBRIK\zambrik.exe" 3+4
//                                                      (as it is)
//
// Pure, so that it is tested on any machine; the host answers the two
// questions the rule asks of the system.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zambrik {

/// The command tail in the process's command line (GetCommandLineW): what
/// follows the program's name, as typed, quotes and blanks included. The
/// name is skipped as Windows reads it: from a leading quote to the next
/// quote, or else up to the first blank or tab.
///   u"zambrik 3+4"                   -> u" 3+4"
///   u"\"C:\\Program Files\\z.exe\" 7" -> u" 7"
///   u"zambrik.exe  \"a b\"\t"        -> u"  \"a b\"\t"
///   u"\"zambrik\"3+4"                -> u"3+4"
///   u"zambrik"                       -> u""
std::u16string_view CommandTailOfCommandLine(std::u16string_view command_line);

/// What the rule below asks of the system, each only when it needs the
/// answer.
struct CallerQuestions {
  /// The file name of the parent process's program ("pwsh.exe"), or a path
  /// ending in it; empty when it cannot be told.
  std::function<std::u16string()> parent_program;
  /// The full path of the file that a PATH search for `name` finds first
  /// (see PathSearchCandidates), empty when it finds none.
  std::function<std::u16string(std::u16string_view name)> path_search;
};

/// `command_line` with the program's part as the user typed it, when the
/// parent is a PowerShell host (Windows PowerShell, powershell.exe, and its
/// ISE, powershell_ise.exe; PowerShell 7, pwsh.exe) and the part is a full path ("C:\..." or "\\server\...", quoted or not)
/// that a PATH search for its file name gives back: the name without its
/// extension if a search for that finds the path, else the file name. A
/// name with a blank or a tab is put in quotes, so that the program takes
/// it whole. Any other command line comes back as it is: a name or a path
/// the user wrote keeps its meaning.
std::u16string CommandLineAsTyped(std::u16string_view command_line,
                                  const CallerQuestions& ask);

/// The files that a PATH search for `name` looks at, in order, as
/// PowerShell and cmd.exe search: each folder of `path` (";" between them,
/// double quotes dropped, empty ones skipped) with `name`; a name without
/// an extension with each extension of `pathext` in turn (".COM;.EXE;.BAT;
/// .CMD" when it is empty), a name with one as it is.
///   u"zambrik", u"C:\\bin;\"D:\\my tools\\\"", u".EXE;.BAT" ->
///   C:\bin\zambrik.EXE, C:\bin\zambrik.BAT, D:\my tools\zambrik.EXE,
///   D:\my tools\zambrik.BAT
std::vector<std::u16string> PathSearchCandidates(std::u16string_view name,
                                                 std::u16string_view path,
                                                 std::u16string_view pathext);

/// The environment the program sees: first the entry named CMDLINE
/// (NamesCmdline), the user's where the process's environment block has one
/// (GetEnvironmentStringsW: entries ended by NUL, the block by another), else
/// CmdlineEntryOfCommandLine's; then the block's other entries in their
/// stored order, in code page 437. Entries that merely hold the word
/// (JOB_CMDLINE=..., PATH=C:\CMDLINE) stay in their place among them. The
/// block's entries for the drives' current directories ("=C:=C:\TOOLS"),
/// which a DOS environment never held, are left out.
std::vector<std::string> ProgramEnvironment(const char16_t* block,
                                            std::u16string_view command_line);

/// The entry the host puts first when the user set none: "CMDLINE=" and the
/// whole command line (CommandLineAsTyped's), as a DOS shell set it for
/// every program it started.
std::string CmdlineEntryOfCommandLine(std::u16string_view command_line);

}  // namespace zambrik
