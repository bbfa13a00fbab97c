#pragma once

// Turns the screen model's changes into the numbers the page draws
// (web/page.js, Module.page.draw): four for each change, its kind
// (PageDraw), its row, its column, and the Unicode character of its code
// page 437 byte's picture, so that no byte acts as a control. Pure: the
// host hands the numbers to the page as they stand, with the cursor.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/screen_change.h"

namespace zambrik {

/// How many numbers each change takes.
constexpr std::size_t kPageChangeFields = 4;

/// The page's numbers for `changes`, in order:
/// a put of 0x84 at 3, 7 -> 0 (PageDraw::kPut), 3, 7, U+00E4.
std::vector<std::int32_t> RenderForPage(
    const std::vector<ScreenChange>& changes);

}  // namespace zambrik
