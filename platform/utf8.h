#pragma once

// UTF-8, the one codec between the program's code page 437 and the hosts
// that speak UTF-8: their texts decoded into code page 437 and the program's
// bytes encoded, whole or a character at a time, from a string or a stream.
// A byte that is not UTF-8 passes as the code page 437 byte of its value.

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/cp437.h"

namespace zambrik {

/// The most bytes that PutUtf8 writes.
constexpr std::size_t kLongestUtf8 = 4;

/// Writes the UTF-8 form of `character` at `out`; the number of bytes.
std::size_t PutUtf8(char32_t character, char* out);

/// Appends the UTF-8 form of `character` to `out`.
void AppendUtf8(std::string& out, char32_t character);

/// Whether `byte` continues a UTF-8 sequence (10xxxxxx).
constexpr bool IsUtf8Continuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

/// The length of the UTF-8 sequence that `lead` begins (2 to 4), or 1 when
/// `lead` does not begin a sequence of several bytes.
std::size_t Utf8SequenceLength(unsigned char lead);

/// The first character of some UTF-8 bytes, as Unicode.
struct Utf8CodePoint {
  /// The bytes it takes: a whole sequence, or 1 for a byte that is not
  /// UTF-8. 0 when the bytes end inside a sequence and more may come.
  std::size_t length = 0;
  /// The character; kNotUtf8 for a byte that is not UTF-8.
  char32_t character = 0;
};

/// What Utf8CodePoint holds for a byte that begins no valid sequence: no
/// character at all (past U+10FFFF).
constexpr char32_t kNotUtf8 = 0xFFFFFFFF;

/// Decodes the first character of `bytes` (not empty) as Unicode. With
/// `more_may_come` false, a sequence cut off by the end is not UTF-8.
/// 'a' -> 1, 'a'; "\xC3\xA4" -> 2, U+00E4; "\xF0\x9F\x98\x80" -> 4, U+1F600;
/// "\xC3" -> 0 (more may come), or 1, kNotUtf8; the overlong "\xC0\xAF" and
/// the surrogate "\xED\xA0\x80" -> 1, kNotUtf8.
Utf8CodePoint FirstUtf8CodePoint(std::string_view bytes, bool more_may_come);

/// The first character of some UTF-8 bytes, in code page 437.
struct Utf8Character {
  /// The bytes it takes: a whole sequence, or 1 for a byte that is not
  /// UTF-8 and passes as itself. 0 when the bytes end inside a sequence and
  /// more may come.
  std::size_t length = 0;
  /// Its code page 437 byte; "?" for a character the code page lacks.
  char byte = 0;
};

/// Decodes the first character of `bytes` (not empty). With `more_may_come`
/// false, a sequence cut off by the end is taken byte by byte.
/// 'a' -> 1, 'a'; "\xC3\xA4" ('ä') -> 2, 0x84; "\xE2\x82\xAC" ('€') -> 3,
/// '?'; "\xC3" -> 0 (more may come), or 1, 0xC3; "\xC3A" -> 1, 0xC3; the
/// overlong "\xC0\xAF" and the surrogate "\xED\xA0\x80" -> 1, their lead.
Utf8Character FirstUtf8Character(std::string_view bytes, bool more_may_come);

/// UTF-8 to code page 437: 'ä' -> 0x84; a character the code page lacks
/// becomes "?"; a byte that is not valid UTF-8 passes through unchanged.
std::string DecodeUtf8(std::string_view utf8);

/// DecodeUtf8, appended to `out`.
void AppendDecodedUtf8(std::string& out, std::string_view utf8);

/// The next character of a UTF-8 byte stream as its code page 437 byte, or
/// -1 at the stream's end. `read_byte()` gives the stream's next byte or -1;
/// it is called no further than the character given needs, except for the
/// one byte that breaks a sequence off. `pending` holds what was read but
/// not given yet (empty at the start; a few bytes at most). A byte that is
/// not UTF-8 is given as itself, and the bytes after it begin anew.
template <typename ReadByte>
int NextUtf8StreamCharacter(std::string& pending, ReadByte&& read_byte) {
  if (pending.empty()) {
    const int lead = read_byte();
    if (lead < 0) return -1;
    pending += static_cast<char>(lead);
  }
  const std::size_t length =
      Utf8SequenceLength(static_cast<unsigned char>(pending[0]));
  while (pending.size() < length &&
         (pending.size() == 1 ||
          IsUtf8Continuation(static_cast<unsigned char>(pending.back())))) {
    const int next = read_byte();
    if (next < 0) break;
    pending += static_cast<char>(next);
  }
  const Utf8Character character = FirstUtf8Character(pending, false);
  pending.erase(0, character.length);
  return static_cast<unsigned char>(character.byte);
}

/// Code page 437 to UTF-8: bytes below 0x80 as they are, the others as the
/// UTF-8 of their character: 0x9A -> 'Ü'.
std::string EncodeUtf8(std::string_view cp437);

/// The most bytes that a code page 437 character takes in UTF-8: all of
/// them lie below U+10000.
constexpr std::size_t kLongestCp437Utf8 = 3;

/// The size of the pieces that EncodeUtf8Pieces hands on: room for 512
/// bytes of code page 437 in UTF-8, whatever they are.
constexpr std::size_t kUtf8PieceSize = 512 * kLongestCp437Utf8;

/// EncodeUtf8 with no storage of its own beyond a fixed buffer: hands the
/// UTF-8 to `write(std::string_view)` piece by piece, in order, each of at
/// most kUtf8PieceSize bytes and never splitting a character, and stops at
/// the first piece that `write` refuses (gives false). Whether every piece
/// was taken.
template <typename Write>
bool EncodeUtf8Pieces(std::string_view cp437, Write&& write) {
  char piece[kUtf8PieceSize];
  std::size_t used = 0;
  for (const char byte : cp437) {
    if (used + kLongestCp437Utf8 > sizeof piece) {
      if (!write(std::string_view(piece, used))) return false;
      used = 0;
    }
    const auto b = static_cast<unsigned char>(byte);
    if (b < 0x80) {
      piece[used++] = byte;
    } else {
      used += PutUtf8(Cp437Character(b), piece + used);
    }
  }
  return used == 0 || write(std::string_view(piece, used));
}

}  // namespace zambrik
