#pragma once

// DOS names do not tell case apart; POSIX names do. The program's own rules
// lower-case the LogFile's name, and its texts are code page 437, where a
// character that the code page lacks came in as "?". So the POSIX host finds
// each part of a DOS path as DOS would find it on its own disk:
//   - the entry of exactly that name, if there is one;
//   - else an entry whose name, as the program would hold it (decoded from
//     UTF-8 to code page 437 as the host decodes what comes in: a character
//     the code page lacks is "?", a byte that is no UTF-8 itself), is the
//     same but for the case of the letters 'A' to 'Z' (DOS folds no other
//     byte); of several, the first in byte order, which is the one with a
//     capital where they first differ, so an all-capitals name that DOS
//     itself wrote wins over its twins, whatever order the directory lists
//     them in;
//   - else the name as given, and every part after it as given too: nothing
//     can lie below a directory that does not exist.
// So a folder is found whatever its name holds: 'Łódź' comes in as '?ód?'
// and '?ód?' finds it again (and its twin 'Żódź' too, where both are there:
// the first in byte order). "." and ".." and the empty parts of "//" are
// left as they are. Only names change: the path still goes through every
// link the system follows, and what the file code then does with it (a link
// followed to its target, a device written in place) is as for a name typed
// exactly. A directory that cannot be listed gives the name as given.
//
// Below /tmp/t, which holds 'Downloads/', 'Tools/ZAMBRIK.TXT', 'a/',
// 'A/x.txt', 'Łódź/':
//   downloads/zambrik.txt  -> Downloads/zambrik.txt   (a new file there)
//   tools/zambrik.txt      -> Tools/ZAMBRIK.TXT       (the old log)
//   a/x.txt                -> a/x.txt                 ('a' is exact)
//   missing/tools/z.txt    -> missing/tools/z.txt
//   tools/../downloads/    -> Tools/../Downloads/
//   ?ód?/zambrik.txt       -> Łódź/zambrik.txt

#include <string>

namespace zambrik {

/// The host path that `path` names, found part by part as above: `path` is
/// a DOS path in host form ("/" separators, UTF-8; see PathOfDosName). A
/// relative path is taken below the directory `base` and given with `base`
/// and a "/" in front; an empty `base` is the current directory, and adds
/// nothing. The parts of `base` are host names, taken as they are.
std::string FindDosPath(const std::string& base, const std::string& path);

/// The name of the entry of the open directory `directory` that the DOS
/// name `name` (one part, host form) finds, by the same rule; `name` itself
/// when none does. Nothing but the directory itself is looked up, so that
/// what the name finds lies in that directory whatever happens meanwhile to
/// the path that led there. `exists` tells whether the entry is there.
std::string FindDosEntry(int directory, const std::string& name, bool* exists);

}  // namespace zambrik
