#include "platform/windows/command_line.h"

#include <array>
#include <utility>

#include "platform/cmdline.h"
#include "platform/windows/text.h"

namespace zambrik {
namespace {

constexpr char16_t kQuote = u'"';
/// What ends a program's name that is not quoted.
constexpr std::u16string_view kNameEnds = u" \t";
/// What Windows searches for when PATHEXT is not set.
constexpr std::u16string_view kDefaultPathext = u".COM;.EXE;.BAT;.CMD";
/// The PowerShell hosts that start a program found on PATH by the full path
/// they found: Windows PowerShell 5.1 and its ISE, PowerShell 6 and later.
/// The one list of them.
constexpr std::array<std::u16string_view, 3> kPowerShells = {
    u"powershell.exe", u"powershell_ise.exe", u"pwsh.exe"};

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

char16_t FoldCase(char16_t c) {
  return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

/// Whether two names of the file system are the same, as Windows compares
/// them: letters without regard to case, "/" as "\". Beyond ASCII only the
/// same characters match, so a doubt keeps the command line as it is.
bool SameName(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const bool same = FoldCase(a[i]) == FoldCase(b[i]) ||
                      (IsSeparator(a[i]) && IsSeparator(b[i]));
    if (!same) return false;
  }
  return true;
}

/// Where the program's part of a command line ends, its closing quote
/// included.
std::size_t ProgramPartEnd(std::u16string_view command_line) {
  if (!command_line.empty() && command_line[0] == kQuote) {
    const std::size_t end = command_line.find(kQuote, 1);
    return end == std::u16string_view::npos ? command_line.size() : end + 1;
  }
  const std::size_t end = command_line.find_first_of(kNameEnds);
  return end == std::u16string_view::npos ? command_line.size() : end;
}

/// A path from a drive's root ("C:\") or a server's share ("\\server\").
bool IsFullPath(std::u16string_view path) {
  if (path.size() >= 3 && path[1] == u':' && IsSeparator(path[2])) {
    return (path[0] >= u'A' && path[0] <= u'Z') ||
           (path[0] >= u'a' && path[0] <= u'z');
  }
  return path.size() >= 3 && IsSeparator(path[0]) && IsSeparator(path[1]);
}

std::u16string_view FileNameOf(std::u16string_view path) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (IsSeparator(path[i]) || path[i] == u':') start = i + 1;
  }
  return path.substr(start);
}

bool IsPowerShell(std::u16string_view program) {
  const std::u16string_view name = FileNameOf(program);
  for (const std::u16string_view shell : kPowerShells) {
    if (SameName(name, shell)) return true;
  }
  return false;
}

/// The parts of a list with ";" between them, quotes dropped, empty ones
/// left out.
std::vector<std::u16string> ListParts(std::u16string_view list) {
  std::vector<std::u16string> parts;
  std::u16string part;
  for (std::size_t i = 0; i <= list.size(); ++i) {
    if (i == list.size() || list[i] == u';') {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else if (list[i] != kQuote) {
      part += list[i];
    }
  }
  return parts;
}

}  // namespace

std::u16string_view CommandTailOfCommandLine(std::u16string_view command_line) {
  return command_line.substr(ProgramPartEnd(command_line));
}

std::u16string CommandLineAsTyped(std::u16string_view command_line,
                                  const CallerQuestions& ask) {
  const std::size_t end = ProgramPartEnd(command_line);
  std::u16string_view path = command_line.substr(0, end);
  if (!path.empty() && path.front() == kQuote) {
    path.remove_prefix(1);
    if (!path.empty() && path.back() == kQuote) path.remove_suffix(1);
  }
  const std::u16string_view file_name = FileNameOf(path);
  if (!IsFullPath(path) || file_name.empty()) {
    return std::u16string(command_line);
  }
  if (!IsPowerShell(ask.parent_program())) return std::u16string(command_line);

  // The name without its extension first: that is what a user types, and
  // what found the program unless another file of that name came earlier.
  std::vector<std::u16string_view> names;
  const std::size_t dot = file_name.rfind(u'.');
  if (dot != std::u16string_view::npos && dot > 0) {
    names.push_back(file_name.substr(0, dot));
  }
  names.push_back(file_name);
  for (const std::u16string_view name : names) {
    if (!SameName(ask.path_search(name), path)) continue;
    const bool quoted = name.find_first_of(kNameEnds) != std::u16string::npos;
    std::u16string typed;
    if (quoted) typed += kQuote;
    typed += name;
    if (quoted) typed += kQuote;
    typed += command_line.substr(end);
    return typed;
  }
  return std::u16string(command_line);
}

std::vector<std::u16string> PathSearchCandidates(std::u16string_view name,
                                                 std::u16string_view path,
                                                 std::u16string_view pathext) {
  std::vector<std::u16string> extensions;
  if (FileNameOf(name).find(u'.') == std::u16string_view::npos) {
    extensions = ListParts(pathext.empty() ? kDefaultPathext : pathext);
  } else {
    extensions.push_back(u"");
  }
  std::vector<std::u16string> candidates;
  for (std::u16string folder : ListParts(path)) {
    if (!IsSeparator(folder.back()) && folder.back() != u':') folder += u'\\';
    for (const std::u16string& extension : extensions) {
      candidates.push_back(folder + std::u16string(name) + extension);
    }
  }
  return candidates;
}

std::vector<std::string> ProgramEnvironment(const char16_t* block,
                                            std::u16string_view command_line) {
  // The entry named CMDLINE first, the others after it in their order.
  std::vector<std::string> entries(1);
  bool user_cmdline = false;
  for (const char16_t* entry = block; entry != nullptr && *entry != u'\0';) {
    const std::u16string_view text(entry);
    entry += text.size() + 1;
    if (text[0] == u'=') continue;
    std::string converted = Cp437FromUtf16(text);
    if (!user_cmdline && NamesCmdline(converted)) {
      entries[0] = std::move(converted);
      user_cmdline = true;
    } else {
      entries.push_back(std::move(converted));
    }
  }
  if (!user_cmdline) entries[0] = CmdlineEntryOfCommandLine(command_line);
  return entries;
}

std::string CmdlineEntryOfCommandLine(std::u16string_view command_line) {
  return std::string(kCmdlineEntryStart) + Cp437FromUtf16(command_line);
}

}  // namespace zambrik
