#pragma once

// Code page 437 inside, UTF-8 outside: what comes in (arguments, environment,
// typed keys) is decoded, what goes out (screen, standard output, files, file
// names) is encoded.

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

/// The code page 437 byte of `character`: 'ä' -> 0x84, 'A' -> 'A'; "?" for a
/// character the code page lacks. The pictures of 1 to 31 and 127 are screen
/// glyphs, not characters, and are lacking too.
char Cp437Byte(char32_t character);

/// Appends the UTF-8 form of `character` to `out`.
void AppendUtf8(std::string& out, char32_t character);

/// UTF-8 to code page 437: 'ä' -> 0x84; a character the code page lacks
/// becomes "?"; a byte that is not valid UTF-8 passes through unchanged.
std::string DecodeUtf8(std::string_view utf8);

/// The length of the UTF-8 sequence that `lead` begins (2 to 4), or 1 when
/// `lead` does not begin a sequence of several bytes.
std::size_t Utf8SequenceLength(unsigned char lead);

/// Code page 437 to UTF-8: bytes below 0x80 as they are, the others as the
/// UTF-8 of their character: 0x9A -> 'Ü'.
std::string EncodeUtf8(std::string_view cp437);

}  // namespace zambrik
