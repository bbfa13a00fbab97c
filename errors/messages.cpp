#include "errors/messages.h"

#include <algorithm>
#include <iterator>

namespace zambrik {
namespace {

struct Message {
  std::uint16_t key;
  std::string_view text;
};

// The texts of the error codes (errors/error_codes.def), whose order is that
// of their keys, then the base layer's, in code page 437 as well. Sorted by
// key.
constexpr Message kMessages[] = {
#define ZAMBRIK_ERROR_CODE(name, code, text) {MessageKey(code), text},
#include "errors/error_codes.def"
    // The base layer: each text holds its own line ends.
    {0x9A00,
     "R6000\r\n- Stapel\x81"
     "berlauf\r\n"},
    {0x9A02, "R6002\r\n- Gleitkomma nicht geladen\r\n"},
    {0x9A03, "R6003\r\n- Ganzzahl dividiert durch 0\r\n"},
    {0x9A08, "R6008\r\n- Nicht gen\x81gend Speicher f\x81r Argumente\r\n"},
    {0x9A09, "R6009\r\n- Nicht gen\x81gend Speicher f\x81r Umgebung\r\n"},
    {0x9A0C, "R6012\r\n- Unzul\x84ssige Verwendung des Near Pointers\r\n"},
    {0x9A0D, "R6013\r\n- Unzul\x84ssige Verwendung des Far Pointers\r\n"},
    {0x9A0E, "R6014\r\n- STRG-UNTBR eingetreten\r\n"},
    {0x9A0F, "R6015\r\n- Unerwarteter Interrupt\r\n"},
    {0x9AFF, "\r\nLaufzeitfehler "},
};

constexpr bool SortedByKey() {
  for (std::size_t i = 1; i < std::size(kMessages); ++i)
    if (kMessages[i - 1].key >= kMessages[i].key) return false;
  return true;
}

// MessageText searches the table by halves.
static_assert(SortedByKey(), "the texts go up by key, once each");

}  // namespace

std::optional<std::string_view> MessageText(std::uint16_t key) {
  const auto* found = std::lower_bound(
      std::begin(kMessages), std::end(kMessages), key,
      [](const Message& message, std::uint16_t k) { return message.key < k; });
  if (found == std::end(kMessages) || found->key != key) return std::nullopt;
  return found->text;
}

}  // namespace zambrik
