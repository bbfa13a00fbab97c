#include "platform/cp437.h"

#include <algorithm>
#include <array>

namespace zambrik {
namespace {

// The characters of the bytes 0x80 to 0xFF.
constexpr char32_t kUpperHalf[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA,
    0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6,
    0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC,
    0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC,
    0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561,
    0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B,
    0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568,
    0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518,
    0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393,
    0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2,
    0x25A0, 0x00A0,
};

// The screen pictures of the bytes 0x00 to 0x1F (0x00 shows as an empty cell).
constexpr char32_t kLowGlyphs[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};

constexpr char32_t kHouseGlyph = 0x2302;  // byte 0x7F

struct Reverse {
  char32_t character;
  unsigned char byte;
};

// kUpperHalf sorted by character, for decoding.
constexpr std::array<Reverse, 128> SortedUpperHalf() {
  std::array<Reverse, 128> table{};
  for (int i = 0; i < 128; ++i) {
    table[i] = Reverse{kUpperHalf[i], static_cast<unsigned char>(0x80 + i)};
  }
  for (int i = 1; i < 128; ++i) {  // insertion sort, at compile time
    for (int j = i; j > 0 && table[j - 1].character > table[j].character; --j) {
      const Reverse swap = table[j];
      table[j] = table[j - 1];
      table[j - 1] = swap;
    }
  }
  return table;
}

constexpr std::array<Reverse, 128> kByCharacter = SortedUpperHalf();

char ByteOfCharacter(char32_t character) {
  if (character < 0x80) return static_cast<char>(character);
  const auto* found = std::lower_bound(
      kByCharacter.begin(), kByCharacter.end(), character,
      [](const Reverse& entry, char32_t c) { return entry.character < c; });
  if (found == kByCharacter.end() || found->character != character) {
    return kNoCp437Byte;
  }
  return static_cast<char>(found->byte);
}

}  // namespace

char32_t Cp437Character(unsigned char byte) {
  return byte < 0x80 ? char32_t(byte) : kUpperHalf[byte - 0x80];
}

char32_t Cp437Glyph(unsigned char byte) {
  if (byte < 0x20) return kLowGlyphs[byte];
  if (byte == 0x7F) return kHouseGlyph;
  return Cp437Character(byte);
}

char Cp437Byte(char32_t character) { return ByteOfCharacter(character); }

bool SameButForCase(std::string_view a, std::string_view b) {
  const auto fold = [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  };
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

}  // namespace zambrik
