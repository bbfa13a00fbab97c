#include "platform/utf8.h"

#include <algorithm>

namespace zambrik {

std::size_t PutUtf8(char32_t c, char* out) {
  if (c < 0x80) {
    out[0] = static_cast<char>(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = static_cast<char>(0xC0 | (c >> 6));
    out[1] = static_cast<char>(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (c >> 12));
    out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (c & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (c >> 18));
  out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (c & 0x3F));
  return 4;
}

void AppendUtf8(std::string& out, char32_t c) {
  char bytes[kLongestUtf8];
  out.append(bytes, PutUtf8(c, bytes));
}

std::size_t Utf8SequenceLength(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 1;
}

Utf8CodePoint FirstUtf8CodePoint(std::string_view bytes, bool more_may_come) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  if (lead < 0x80) return Utf8CodePoint{1, lead};
  const Utf8CodePoint not_utf8{1, kNotUtf8};
  const std::size_t length = Utf8SequenceLength(lead);
  if (length == 1) return not_utf8;  // a byte that begins nothing
  const std::size_t present = std::min(length, bytes.size());
  char32_t c = lead & (0x7F >> length);
  for (std::size_t k = 1; k < present; ++k) {
    const auto next = static_cast<unsigned char>(bytes[k]);
    if (!IsUtf8Continuation(next)) return not_utf8;
    c = (c << 6) | (next & 0x3F);
  }
  if (present < length) return more_may_come ? Utf8CodePoint{} : not_utf8;
  // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
  const bool overlong =
      (length == 3 && c < 0x800) || (length == 4 && c < 0x10000);
  if (overlong || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
    return not_utf8;
  }
  return Utf8CodePoint{length, c};
}

Utf8Character FirstUtf8Character(std::string_view bytes, bool more_may_come) {
  const Utf8CodePoint decoded = FirstUtf8CodePoint(bytes, more_may_come);
  if (decoded.length == 0) return Utf8Character{};
  // A byte that is not UTF-8 passes as itself.
  if (decoded.character == kNotUtf8) return Utf8Character{1, bytes[0]};
  return Utf8Character{decoded.length, Cp437Byte(decoded.character)};
}

void AppendDecodedUtf8(std::string& out, std::string_view utf8) {
  while (!utf8.empty()) {
    // A run of ASCII goes over as it is, at once.
    const auto non_ascii = std::find_if(utf8.begin(), utf8.end(), [](char c) {
      return static_cast<unsigned char>(c) >= 0x80;
    });
    const auto ascii = static_cast<std::size_t>(non_ascii - utf8.begin());
    out.append(utf8.data(), ascii);
    utf8.remove_prefix(ascii);
    if (utf8.empty()) break;
    const Utf8Character character = FirstUtf8Character(utf8, false);
    out += character.byte;
    utf8.remove_prefix(character.length);
  }
}

std::string DecodeUtf8(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  AppendDecodedUtf8(out, utf8);
  return out;
}

std::string EncodeUtf8(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size() + cp437.size() / 4);
  EncodeUtf8Pieces(cp437, [&out](std::string_view piece) {
    out += piece;
    return true;
  });
  return out;
}

}  // namespace zambrik
