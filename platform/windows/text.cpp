#include "platform/windows/text.h"

#include "platform/cp437.h"

namespace zambrik {
namespace {

constexpr char16_t kFirstHighSurrogate = 0xD800;
constexpr char16_t kFirstLowSurrogate = 0xDC00;
constexpr char16_t kLastLowSurrogate = 0xDFFF;
constexpr char kMissing = '?';
constexpr std::string_view kCmdline = "CMDLINE";
constexpr std::string_view kCmdlineEntry = "CMDLINE=";

bool IsHighSurrogate(char16_t c) {
  return c >= kFirstHighSurrogate && c < kFirstLowSurrogate;
}

bool IsLowSurrogate(char16_t c) {
  return c >= kFirstLowSurrogate && c <= kLastLowSurrogate;
}

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

}  // namespace

std::string Cp437FromUtf16(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
      // Beyond the first 65536 characters code page 437 has none.
      if (IsHighSurrogate(c) && i + 1 < text.size() &&
          IsLowSurrogate(text[i + 1])) {
        ++i;
      }
      out += kMissing;
      continue;
    }
    out += Cp437Byte(c);
  }
  return out;
}

std::u16string Utf16FromCp437(std::string_view cp437) {
  std::u16string out;
  out.reserve(cp437.size());
  for (const char byte : cp437) {
    // Every character of the code page is among the first 65536.
    out +=
        static_cast<char16_t>(Cp437Character(static_cast<unsigned char>(byte)));
  }
  return out;
}

char16_t CellGlyph(unsigned char byte) {
  return static_cast<char16_t>(Cp437Glyph(byte));
}

std::u16string_view CommandTailOfCommandLine(std::u16string_view command_line) {
  std::size_t end = 0;
  if (!command_line.empty() && command_line[0] == u'"') {
    end = command_line.find(u'"', 1);
    end = end == std::u16string_view::npos ? command_line.size() : end + 1;
  } else {
    end = command_line.find_first_of(u" \t");
    if (end == std::u16string_view::npos) end = command_line.size();
  }
  return command_line.substr(end);
}

std::vector<std::string> ProgramEnvironment(const char16_t* block,
                                            std::u16string_view command_line) {
  std::vector<std::string> entries;
  bool has_cmdline = false;
  for (const char16_t* entry = block; entry != nullptr && *entry != u'\0';) {
    const std::u16string_view text(entry);
    entry += text.size() + 1;
    if (text[0] == u'=') continue;
    entries.push_back(Cp437FromUtf16(text));
    has_cmdline =
        has_cmdline || entries.back().find(kCmdline) != std::string::npos;
  }
  if (!has_cmdline) {
    entries.push_back(std::string(kCmdlineEntry) +
                      Cp437FromUtf16(command_line));
  }
  return entries;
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
