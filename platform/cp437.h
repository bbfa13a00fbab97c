#pragma once

// Code page 437, the program's own text: the Unicode character of each byte,
// its screen picture, and the byte of a character, which every host converts
// its texts through.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zambrik {

/// The Unicode character of a code page 437 byte from 0x80 up.
char32_t Cp437Character(unsigned char byte);

/// The screen picture of a byte: the code page 437 glyphs for 1 to 31 and
/// 127, a blank for 0, the character itself otherwise.
char32_t Cp437Glyph(unsigned char byte);

/// What stands for a character that code page 437 lacks, wherever a host
/// takes a text in: "?".
constexpr char kNoCp437Byte = '?';

/// The code page 437 byte of `character`: 'ä' -> 0x84, 'A' -> 'A'; "?" for a
/// character the code page lacks. The pictures of 1 to 31 and 127 are screen
/// glyphs, not characters, and are lacking too.
char Cp437Byte(char32_t character);

/// Whether two names are the same as DOS compares them: without regard to
/// the case of 'A' to 'Z', every other byte as it is.
bool SameButForCase(std::string_view a, std::string_view b);

}  // namespace zambrik
