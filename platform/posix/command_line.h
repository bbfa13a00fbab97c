#pragma once

// The command line a DOS shell handed to every program it started, in an
// environment entry named CMDLINE. A POSIX shell sets none, so the host makes
// the entry from the arguments the process got:
//   zambrik 3+4                   adds 'CMDLINE=zambrik 3+4'
//   ../bin/zambrik sqr 2          adds 'CMDLINE=../bin/zambrik sqr 2'
//   "/opt/my tools/zambrik" 3+4   adds 'CMDLINE="/opt/my tools/zambrik" 3+4'
//   CMDLINE='calc 1+1' zambrik 3+4
//                                 adds nothing: the user's entry wins
//   PATH=/opt/CMDLINE/bin zambrik 3+4
//                                 adds nothing: that entry holds CMDLINE

#include <optional>
#include <string>

namespace zambrik {

/// The entry the host adds at the end of the environment: "CMDLINE=", the
/// program's name as typed (argv[0], empty when there is none; in double
/// quotes when it holds a blank or a tab and no double quote), then a blank
/// and the argument for each argument. Nothing when an entry of `envp` (ended
/// by a null pointer; none when `envp` is null) contains "CMDLINE", in upper
/// case, anywhere.
std::optional<std::string> CmdlineEntryToAdd(int argc, const char* const* argv,
                                             const char* const* envp);

}  // namespace zambrik
