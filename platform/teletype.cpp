/*
 * Walks the bytes once, moving the caller's cursor as it goes and recording puts, bells and
 * scrolls in the order a renderer must replay them.
 */
#include "platform/teletype.h"

namespace zambrik {
namespace {

constexpr char kBell = 0x07;
constexpr char kLineFeed = 0x0A;
constexpr char kCarriageReturn = 0x0D;

// The column is left alone, so a bare line feed keeps it. On the last row the cursor stays put and
// the screen moves instead, which keeps the row within `rows`.
void NextRow(std::vector<ScreenChange>& changes, ScreenPosition& cursor,
             std::int16_t rows) {
  if (cursor.row < rows) {
    ++cursor.row;
  } else {
    changes.push_back(ScreenChange{ScreenChange::Kind::kScrollScreen});
  }
}

}  // namespace

std::vector<ScreenChange> TeletypeChanges(std::string_view bytes,
                                          ScreenPosition& cursor,
                                          std::int16_t rows,
                                          std::int16_t width) {
  std::vector<ScreenChange> changes;
  for (const char c : bytes) {
    switch (c) {
      case kCarriageReturn:
        cursor.column = 1;
        break;
      case kLineFeed:
        NextRow(changes, cursor, rows);
        break;
      case kBell:
        changes.push_back(ScreenChange{ScreenChange::Kind::kBell});
        break;
      default:
        changes.push_back(ScreenChange{ScreenChange::Kind::kPut, cursor.row,
                                       cursor.column,
                                       static_cast<unsigned char>(c)});
        // The wrap happens at once, not at the next character: with width 10, a put at row 1,
        // column 10 leaves the cursor at row 2, column 1, and a following CR LF goes on to row 3.
        if (cursor.column < width) {
          ++cursor.column;
        } else {
          cursor.column = 1;
          NextRow(changes, cursor, rows);
        }
        break;
    }
  }
  return changes;
}

}  // namespace zambrik
