#pragma once

// The numbers that cross between the program and its page, web/page.js,
// which names each of them the same way in a table of its own (PageDraw,
// PageStore, PageWait there too; tests/web/wire_codes_test.js holds the
// two sides to one another). The modifier bits of a key press are the
// third list, kDomShift to kDomMeta in platform/browser/keys.h.

#include <cstdint>

namespace zambrik {

/// The kind of a screen change, the first of its four numbers.
enum class PageDraw : std::int32_t {
  kPut = 0,           // a cell's glyph
  kScrollWindow = 1,  // the text window up one row
  kClearWindow = 2,   // the text window blank
  kBell = 3,          // the bell
  kScrollScreen = 4,  // the whole screen up one row
};

/// What became of a file the page was asked to store.
enum class PageStore : std::int32_t {
  kStored = 0,     // the new contents replaced the old in one write
  kFull = 1,       // no room: the old contents stay whole
  kNoStorage = 2,  // the browser keeps no data for the page
};

/// What a wait for a key press is for, so that the page can offer the
/// right way to answer it.
enum class PageWait : std::int32_t {
  kLine = 0,   // the line editor's poll at the prompt
  kTimed = 1,  // a wait of some seconds that a key ends early
  kKey = 2,    // the key prompt: one key, as long as it takes
};

}  // namespace zambrik
