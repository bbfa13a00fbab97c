#pragma once

// The environment entry that carries the command line: a DOS shell set
// "CMDLINE=" and the whole command line for every program it started. The
// program finds the entry by this name anywhere in an entry. A host puts
// first the entry named CMDLINE, the user's or one of its own, so that no
// other entry that holds the word (JOB_CMDLINE, GRUB_CMDLINE_LINUX) is
// taken for it and the entry lies within the program's 255.

#include <string_view>

namespace zambrik {

/// What marks the entry: an entry holding it anywhere, in upper case, is
/// taken for it.
inline constexpr std::string_view kCmdlineMark = "CMDLINE";

/// How the entry named CMDLINE begins; the command line follows.
inline constexpr std::string_view kCmdlineEntryStart = "CMDLINE=";

/// Whether `entry` is named CMDLINE, exactly and in upper case:
/// 'CMDLINE=zambrik 3+4' is; 'JOB_CMDLINE=x', 'CMDLINEX=x', 'cmdline=x'
/// and 'CMDLINE' with no "=" are not.
constexpr bool NamesCmdline(std::string_view entry) {
  return entry.substr(0, kCmdlineEntryStart.size()) == kCmdlineEntryStart;
}

}  // namespace zambrik
