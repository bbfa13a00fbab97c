#pragma once

// The command line of a run in the web page. The page gives the program its
// name as argv[0] and the typed command as the one argument after it, every
// text UTF-8; the program takes them in code page 437. A page sets no
// environment, so the host's only entry is the CMDLINE entry a DOS shell
// would have set:
//   argv                      command tail   entry
//   "zambrik" "3+4"           3+4            CMDLINE=zambrik 3+4
//   "zambrik" "sqr 2"         sqr 2          CMDLINE=zambrik sqr 2
//   (none)                    (empty)        CMDLINE=zambrik
//
// Pure, so that it is tested on any machine.

#include <string>

namespace zambrik {

/// The command tail: the arguments after argv[0] in code page 437, a blank
/// between each two.
std::string CommandTailOfPageArguments(int argc, const char* const* argv);

/// The CMDLINE entry: "CMDLINE=", the program's name (argv[0], "zambrik"
/// when there is none), then a blank and the argument for each argument,
/// in code page 437.
std::string CmdlineEntryOfPageArguments(int argc, const char* const* argv);

}  // namespace zambrik
