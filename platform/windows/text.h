#pragma once

// Text at the boundary of the Windows host: the system speaks UTF-16, the
// program code page 437. Also the command tail and the environment as the
// program takes them from the process's command line and environment block.
//
// Pure, so that it is tested on any machine.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zambrik {

/// UTF-16 to code page 437: u"3+4" -> "3+4", u"ä" -> 0x84; a character the
/// code page lacks is "?", one for a pair of surrogates, and one for a
/// surrogate without its other half. Control characters pass unchanged.
std::string Cp437FromUtf16(std::u16string_view text);

/// Code page 437 to UTF-16, for names handed to the system: 0x84 -> u"ä";
/// bytes below 0x80 unchanged.
std::u16string Utf16FromCp437(std::string_view cp437);

/// The picture a console cell shows for a byte: the code page 437 glyphs
/// for 1 to 31 and 127 (0x01 -> u'☺', 0x1B -> u'←'), a blank for 0, the
/// character itself otherwise (0x84 -> u'ä').
char16_t CellGlyph(unsigned char byte);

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

/// The environment the program sees: the entries of the process's
/// environment block (GetEnvironmentStringsW: entries ended by NUL, the
/// block by another) in their stored order, in code page 437. The block's
/// entries for the drives' current directories ("=C:=C:\TOOLS"), which a
/// DOS environment never held, are left out. When no entry contains
/// "CMDLINE", "CMDLINE=" and the whole command line are added at the end,
/// as a DOS shell set it for every program it started.
std::vector<std::string> ProgramEnvironment(const char16_t* block,
                                            std::u16string_view command_line);

/// Where a file of `path` goes beside it: the directory part of a path with
/// "\" or "/" separators and an optional drive, with its last separator, or
/// empty for the current directory.
///   u"C:\\TOOLS\\ZAMBRIK.TXT" -> u"C:\\TOOLS\\"
///   u"logs/zambrik.txt"       -> u"logs/"
///   u"D:zambrik.txt"          -> u"D:"
///   u"zambrik.txt"            -> u""
std::u16string_view DirectoryPart(std::u16string_view path);

}  // namespace zambrik
