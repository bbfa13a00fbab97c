#pragma once

// The report texts of the error stop, in code page 437, each found by a
// 16-bit key: 0x1000 + number for the numbered errors, the code itself for the
// other classes, 0x9A00 + n for the base layer.

#include <cstdint>
#include <optional>
#include <string_view>

namespace zambrik {

/// The key of the numbered errors' texts: 0x1000 + the error number.
constexpr std::uint16_t kNumberedMessageBase = 0x1000;

/// The key of the base layer's texts: 0x9A00 + n.
constexpr std::uint16_t kBaseLayerMessageBase = 0x9A00;

/// The key of the text of `code`: 0x1000 + the number for a numbered error,
/// the code itself for the other classes. kDivisionByZero -> 0x100B,
/// kKeyPrompt -> 0x8007.
constexpr std::uint16_t MessageKey(std::uint16_t code) {
  return (code >> 8) == 0 ? std::uint16_t(kNumberedMessageBase + code) : code;
}

/// The text of `key`, or nothing when the table holds no text for it.
std::optional<std::string_view> MessageText(std::uint16_t key);

}  // namespace zambrik
