#pragma once

// The environment entry that carries the command line: a DOS shell set
// "CMDLINE=" and the whole command line for every program it started. The
// program finds the entry by this name anywhere in an entry; a host that
// finds none adds one of the same form.

#include <string_view>

namespace zambrik {

/// What marks the entry: an entry holding it anywhere, in upper case, is
/// taken for it.
inline constexpr std::string_view kCmdlineMark = "CMDLINE";

/// How an entry that a host adds begins; the command line follows.
inline constexpr std::string_view kCmdlineEntryStart = "CMDLINE=";

}  // namespace zambrik
