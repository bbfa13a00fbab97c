#pragma once

// Text at the boundary of the Windows host: the system speaks UTF-16, the
// program code page 437.
//
// Pure, so that it is tested on any machine.

#include <cstddef>
#include <string>
#include <string_view>

namespace zambrik {

/// Whether `c` is the first or the second half of a UTF-16 surrogate pair.
constexpr bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c < 0xDC00; }
constexpr bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

/// UTF-16 to code page 437: u"3+4" -> "3+4", u"ä" -> 0x84; a character the
/// code page lacks is "?", one for a pair of surrogates, and one for a
/// surrogate without its other half. Control characters pass unchanged.
std::string Cp437FromUtf16(std::u16string_view text);

/// Code page 437 to UTF-16, for names handed to the system: 0x84 -> u"ä";
/// bytes below 0x80 unchanged.
std::u16string Utf16FromCp437(std::string_view cp437);

}  // namespace zambrik
