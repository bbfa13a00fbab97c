#pragma once

// A DOS name as a Windows path. The folders above the log file are the
// system's, and the program holds their names in code page 437, where a
// character that the code page lacks came in as "?": 'C:\Users\Użytkownik'
// is 'C:\Users\U?ytkownik' to the program, a name that no Windows folder
// can have. Such a part is found among the entries of the folder before it
// by its name as the program would hold it, without regard to the case of
// 'A' to 'Z', as the POSIX host finds every part; of several, the first in
// the order of their UTF-16 code units. Every other part goes as it is:
// Windows itself finds it without regard to case.
//   c:\users\u?ytkownik\zambrik.txt  -> c:\users\Użytkownik\zambrik.txt
//   c:\users\??\zambrik.txt          -> c:\users\文档\zambrik.txt
//   c:\users\?\zambrik.txt           -> nothing: '?' is one character
//   zambrik-1.2.3-win64\zambrik\zambrik.txt                  (as it is)
//
// Pure, so that it is tested on any machine; the host lists the folders.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zambrik {

/// The names of the folders in the folder `folder` ("C:\Users\", or empty
/// for the current folder: a path that ends in its separator or drive).
using ListFolders =
    std::function<std::vector<std::u16string>(const std::u16string& folder)>;

/// Whether `part`, a part of a Windows path between separators (after the
/// drive), is a name that no Windows file can have: it holds one of
/// ? * < > | " : or a control character.
bool NoWindowsName(std::u16string_view part);

/// The Windows path of the DOS name `name` (code page 437, "\" or "/"
/// between its parts), each folder part that NoWindowsName found among the
/// folders that `list` gives, as above. Nothing when such a part finds no
/// folder: the folder is not there.
std::optional<std::u16string> WindowsPathOfDosName(std::string_view name,
                                                   const ListFolders& list);

/// Where a file of `path` goes beside it: the directory part of a path with
/// "\" or "/" separators and an optional drive, with its last separator, or
/// empty for the current directory.
///   u"C:\\TOOLS\\ZAMBRIK.TXT" -> u"C:\\TOOLS\\"
///   u"logs/zambrik.txt"       -> u"logs/"
///   u"D:zambrik.txt"          -> u"D:"
///   u"zambrik.txt"            -> u""
std::u16string_view DirectoryPart(std::u16string_view path);

}  // namespace zambrik
