#include "errors/messages.h"

#include <algorithm>
#include <iterator>

#include "platform/file_error.h"

namespace zambrik {
namespace {

struct Message {
  std::uint16_t key;
  std::string_view text;
};

// The texts of the error codes and then the base layer's, from the one list
// (errors/error_codes.def), in code page 437. Sorted by key.
constexpr Message kMessages[] = {
#define ZAMBRIK_ERROR_CODE(name, code, text) {MessageKey(code), text},
#define ZAMBRIK_BASE_LAYER_TEXT(n, text) \
  {std::uint16_t(kBaseLayerMessageBase + (n)), text},
#include "errors/error_codes.def"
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
