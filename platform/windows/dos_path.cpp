#include "platform/windows/dos_path.h"

#include "platform/cp437.h"
#include "platform/windows/text.h"

namespace zambrik {
namespace {

/// What no Windows name may hold.
constexpr std::u16string_view kNoWindowsCharacters = u"?*<>|\":";

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

bool IsDriveLetter(char16_t c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

}  // namespace

bool NoWindowsName(std::u16string_view part) {
  for (const char16_t c : part) {
    if (c < 0x20 || kNoWindowsCharacters.find(c) != std::u16string_view::npos) {
      return true;
    }
  }
  return false;
}

std::optional<std::u16string> WindowsPathOfDosName(std::string_view name,
                                                   const ListFolders& list) {
  const std::u16string path = Utf16FromCp437(name);
  std::u16string found;
  std::size_t start = 0;
  // A drive, and the folders from its root or its current folder.
  if (path.size() >= 2 && path[1] == u':' && IsDriveLetter(path[0])) {
    found = path.substr(0, 2);
    start = 2;
  }
  for (;;) {
    std::size_t end = start;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    const std::u16string_view part =
        std::u16string_view(path).substr(start, end - start);
    // The file's own name is the program's, checked by its rules.
    if (end == path.size()) return found + std::u16string(part);
    if (!NoWindowsName(part)) {
      found += part;
    } else {
      const std::string held(name.substr(start, end - start));
      std::u16string match;
      bool matched = false;
      for (const std::u16string& folder : list(found)) {
        if (!SameButForCase(Cp437FromUtf16(folder), held)) continue;
        if (!matched || folder < match) match = folder;
        matched = true;
      }
      if (!matched) return std::nullopt;
      found += match;
    }
    found += path[end];
    start = end + 1;
  }
}

std::u16string_view DirectoryPart(std::u16string_view path) {
  std::size_t end = 0;
  if (path.size() >= 2 && path[1] == u':') end = 2;
  for (std::size_t i = end; i < path.size(); ++i) {
    if (IsSeparator(path[i])) end = i + 1;
  }
  return path.substr(0, end);
}

}  // namespace zambrik
