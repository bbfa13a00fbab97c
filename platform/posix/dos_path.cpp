#include "platform/posix/dos_path.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "platform/cp437.h"
#include "platform/utf8.h"

namespace zambrik {
namespace {

/// Whether the entry named `candidate` on the disk is what the DOS name
/// `held` (code page 437, as the program holds it) finds: the entry's name
/// as the program would hold it, decoded as the host decodes what comes in,
/// is the same but for case.
bool Finds(std::string_view held, std::string_view candidate,
           std::string& decoded) {
  decoded.clear();
  AppendDecodedUtf8(decoded, candidate);
  return SameButForCase(decoded, held);
}

/// Whether a part of a path names an entry to look for; "." and ".." name
/// what the system says, and an empty part (of "//", or after a final "/")
/// names nothing.
bool IsEntryName(std::string_view part) {
  return !part.empty() && part != "." && part != "..";
}

/// The name of the entry in the directory `directory` (a path ending in "/",
/// or empty for the current directory) that `name` finds, as DOS finds it;
/// `name` itself when none does. `exists` tells whether the entry is there,
/// so that what lies below it can be looked for.
std::string FindEntry(const std::string& directory, const std::string& name,
                      bool* exists) {
  struct stat info {};
  if (::lstat((directory + name).c_str(), &info) == 0) {
    *exists = true;
    return name;
  }
  *exists = false;
  // Any other failure (a file where a directory should be, no way through
  // it) is the open's to report.
  if (errno != ENOENT) return name;
  const int held = ::open(directory.empty() ? "." : directory.c_str(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (held < 0) return name;
  const std::string found = FindDosEntry(held, name, exists);
  ::close(held);
  return found;
}

}  // namespace

std::string FindDosEntry(int directory, const std::string& name, bool* exists) {
  struct stat info {};
  if (::fstatat(directory, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
    *exists = true;
    return name;
  }
  *exists = false;
  if (errno != ENOENT) return name;
  // The listing reads a descriptor of its own: the held one may be one
  // that only searches.
  const int listed =
      ::openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listed < 0) return name;
  DIR* listing = ::fdopendir(listed);
  if (listing == nullptr) {
    ::close(listed);
    return name;
  }
  const std::string held = DecodeUtf8(name);
  std::string decoded;
  std::string found;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view candidate = entry->d_name;
    if (!Finds(held, candidate, decoded)) continue;
    if (found.empty() || candidate < found) found = candidate;
  }
  ::closedir(listing);
  if (found.empty()) return name;
  *exists = true;
  return found;
}

std::string FindDosPath(const std::string& base, const std::string& path) {
  std::string found;
  std::size_t start = 0;
  if (!path.empty() && path[0] == '/') {
    found = "/";
    start = 1;
  } else if (!base.empty()) {
    found = base + "/";
  }
  bool looking = true;
  for (;;) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string part = path.substr(start, end - start);
    if (looking && IsEntryName(part)) {
      found += FindEntry(found, part, &looking);
    } else {
      found += part;
    }
    if (end == path.size()) return found;
    found += '/';
    start = end + 1;
  }
}

}  // namespace zambrik
