#pragma once

// The page's texts, UTF-8 as the browser hands them over, in code page 437.

#include <string>
#include <string_view>

namespace zambrik {

/// UTF-8 to code page 437: 'ä' -> 0x84; a character the code page lacks
/// becomes "?"; a byte that is not valid UTF-8 passes as the code page 437
/// byte of the same value.
std::string Cp437OfUtf8(std::string_view utf8);

/// The one character of `utf8`, or -1 when it holds none or more than one.
/// "a" -> 'a', "ä" -> U+00E4, "ab" -> -1.
long SingleCharacter(std::string_view utf8);

}  // namespace zambrik
