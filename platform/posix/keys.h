#pragma once

// What a terminal sends for a key, turned into the key of a PC keyboard: one
// character, or the character 0 and a scan code for an extended key.
//
// The decoder is pure: the key reader hands it the bytes that have arrived
// and learns how many of them make up the first key. It reports the scan code
// the PC gives for the key, Ctrl+Up and Alt+Up included; which extended keys
// reach the program is the key poll's own rule, applied above.
//
// How the reader settles a lone ESC: a result of kIncomplete asks it to wait
// a few tens of milliseconds for more bytes and call again; when none have
// come, it calls with `more_may_come` false, and the bytes are taken as they
// stand. The decoder itself never waits.

#include <cstddef>
#include <string_view>

#include "platform/pc_key.h"

namespace zambrik {

struct DecodedKey {
  enum class Status {
    kKey,         // `key` holds the key; `consumed` bytes were used
    kIncomplete,  // the bytes so far may begin a longer sequence: wait for more
    kDropped,     // `consumed` bytes form a sequence with no PC key
  };
  Status status = Status::kIncomplete;
  std::size_t consumed = 0;
  /// The key, when `status` is kKey.
  PcKey key;
};

/// Decodes the first key of `bytes`. With `more_may_come` false, bytes that
/// only begin a sequence are settled as they stand (a lone ESC is Escape).
/// 'a' -> {'a', 0}; DEL -> {8, 0}; "ESC [ D" -> {0, 0x4B} (Left); 'ä' in
/// UTF-8 -> {0x84, 0}; "ESC a" -> {0, 0x1E} (Alt+A); "ESC [ 1 ; 5 A"
/// (Ctrl+Up) -> {0, 0x8D}; "ESC [ 200 ~" (a paste marker) -> kDropped, 6
/// bytes.
/// Empty `bytes` give kIncomplete. Otherwise kIncomplete comes only with
/// `more_may_come` true and consumes nothing, and every other result
/// consumes 1 byte at least, never more than `bytes` holds.
DecodedKey DecodeKey(std::string_view bytes, bool more_may_come);

}  // namespace zambrik
