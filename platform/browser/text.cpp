#include "platform/browser/text.h"

#include <cstddef>

#include "platform/cp437.h"

namespace zambrik {
namespace {

// The character that starts at `bytes[at]` and the bytes it takes; a byte
// that starts no valid sequence (a stray continuation, an overlong form, a
// surrogate, a cut-off end) is a character of one byte, -1.
struct Decoded {
  long character;
  std::size_t length;
};

Decoded DecodeAt(std::string_view bytes, std::size_t at) {
  const auto lead = static_cast<unsigned char>(bytes[at]);
  if (lead < 0x80) return {lead, 1};
  std::size_t length = 0;
  long character = 0;
  long smallest = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, character = lead & 0x1F, smallest = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, character = lead & 0x0F, smallest = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, character = lead & 0x07, smallest = 0x10000;
  } else {
    return {-1, 1};
  }
  if (at + length > bytes.size()) return {-1, 1};
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(bytes[at + i]);
    if ((next & 0xC0) != 0x80) return {-1, 1};
    character = (character << 6) | (next & 0x3F);
  }
  if (character < smallest || character > 0x10FFFF ||
      (character >= 0xD800 && character <= 0xDFFF)) {
    return {-1, 1};
  }
  return {character, length};
}

}  // namespace

std::string Cp437OfUtf8(std::string_view utf8) {
  std::string out;
  std::size_t at = 0;
  while (at < utf8.size()) {
    const Decoded decoded = DecodeAt(utf8, at);
    if (decoded.character < 0) {
      out += utf8[at];
    } else {
      out += Cp437Byte(static_cast<char32_t>(decoded.character));
    }
    at += decoded.length;
  }
  return out;
}

long SingleCharacter(std::string_view utf8) {
  if (utf8.empty()) return -1;
  const Decoded decoded = DecodeAt(utf8, 0);
  if (decoded.character < 0 || decoded.length != utf8.size()) return -1;
  return decoded.character;
}

}  // namespace zambrik
