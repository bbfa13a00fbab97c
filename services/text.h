#pragma once

// Texts are counted strings of code page 437 bytes. Positions count from 1, a
// search that finds nothing gives 0, and a part asked beyond the end is cut
// off there.

#include <cstddef>
#include <string>
#include <string_view>

namespace zambrik {

/// A text: bytes in code page 437.
using Text = std::string;

/// Position (from 1) of the first `pattern` in `text` at or after `start`
/// (from 1); 0 when there is none.
std::size_t FindText(std::string_view text, std::string_view pattern,
                     std::size_t start = 1);

/// The part of `text` from position `start` (from 1), at most `length` bytes.
Text MidText(std::string_view text, std::size_t start,
             std::size_t length = std::string_view::npos);

/// `text` with 'a'..'z' turned into 'A'..'Z'; no other byte changes.
Text UpperCase(std::string_view text);

/// `text` with 'A'..'Z' turned into 'a'..'z'; no other byte changes.
Text LowerCase(std::string_view text);

/// `text` without its leading blanks (0x20 only).
Text TrimLeading(std::string_view text);

/// `text` without its leading and trailing blanks (0x20 only); a text of
/// blanks only gives the empty text.
Text TrimBoth(std::string_view text);

}  // namespace zambrik
