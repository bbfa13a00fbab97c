#pragma once

// What a terminal sends for a key, turned into the key of a PC keyboard: one
// character, or the character 0 and a scan code for an extended key.

#include <cstddef>
#include <string>
#include <string_view>

namespace zambrik {

struct DecodedKey {
  enum class Status {
    kKey,         // `key` holds the key; `consumed` bytes were used
    kIncomplete,  // the bytes so far may begin a longer sequence: wait for more
    kDropped,     // `consumed` bytes form a sequence with no PC key
  };
  Status status = Status::kIncomplete;
  std::size_t consumed = 0;
  /// Code page 437: one character, or "\0" and the scan code.
  std::string key;
};

/// Decodes the first key of `bytes`. With `more_may_come` false, bytes that
/// only begin a sequence are settled as they stand (a lone ESC is Escape).
/// 'a' -> "a"; DEL -> "\x08"; "ESC [ D" -> "\0\x4B" (Left); 'ä' in UTF-8 ->
/// "\x84"; "ESC a" -> "\0\x1E" (Alt+A); "ESC [ 1 ; 5 A" (Ctrl+Up) -> "\0\x8D".
DecodedKey DecodeKey(std::string_view bytes, bool more_may_come);

}  // namespace zambrik
