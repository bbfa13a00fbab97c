#include "platform/windows/text.h"

#include "platform/cp437.h"

namespace zambrik {
std::string Cp437FromUtf16(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
      // Beyond the first 65536 characters code page 437 has none.
      if (IsHighSurrogate(c) && i + 1 < text.size() &&
          IsLowSurrogate(text[i + 1])) {
        // Steps over the second half, so the pair adds one byte and not two.
        ++i;
      }
      out += kNoCp437Byte;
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

}  // namespace zambrik
