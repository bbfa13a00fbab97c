#pragma once

// The command line of a POSIX run, from the arguments the process got: the
// command tail, and the CMDLINE entry.
//
// The command line a DOS shell handed to every program it started, in an
// environment entry named CMDLINE. A POSIX shell sets none, so the host makes
// the entry from the arguments the process got, and puts it first:
//   zambrik 3+4                   'CMDLINE=zambrik 3+4'
//   ../bin/zambrik sqr 2          'CMDLINE=../bin/zambrik sqr 2'
//   "/opt/my tools/zambrik" 3+4   'CMDLINE="/opt/my tools/zambrik" 3+4'
// An entry that the user sets, CMDLINE='calc 1+1' zambrik 3+4, goes first
// instead, and the host makes none; other entries that hold the word
// (JOB_CMDLINE, GRUB_CMDLINE_LINUX, PATH=/opt/CMDLINE/bin) follow it in their
// order, so the program never takes them for it.

#include <cstddef>
#include <string>

namespace zambrik {

/// The command tail of a POSIX run: the `count` arguments after the
/// program's name, joined by single blanks, decoded from UTF-8.
/// {"sqr", "16"} -> 'sqr 16'; {"3+4", ""} -> '3+4 '; {"ä"} -> 0x84.
std::string CommandTailOfArguments(std::size_t count,
                                   const char* const* arguments);

/// The CMDLINE entry the host makes: "CMDLINE=", the program's name as
/// typed (argv[0], empty when there is none; in double quotes when it holds
/// a blank or a tab and no double quote), then a blank and the argument for
/// each argument.
std::string CmdlineEntryOfArguments(int argc, const char* const* argv);

}  // namespace zambrik
