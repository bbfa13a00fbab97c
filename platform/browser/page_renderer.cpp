#include "platform/browser/page_renderer.h"

#include "platform/browser/page_codes.h"
#include "platform/cp437.h"

namespace zambrik {
namespace {

PageDraw DrawOf(ScreenChange::Kind kind) {
  switch (kind) {
    case ScreenChange::Kind::kPut:
      return PageDraw::kPut;
    case ScreenChange::Kind::kScrollWindow:
      return PageDraw::kScrollWindow;
    case ScreenChange::Kind::kClearWindow:
      return PageDraw::kClearWindow;
    case ScreenChange::Kind::kBell:
      return PageDraw::kBell;
    case ScreenChange::Kind::kScrollScreen:
      return PageDraw::kScrollScreen;
  }
  return PageDraw::kPut;
}

}  // namespace

std::vector<std::int32_t> RenderForPage(
    const std::vector<ScreenChange>& changes) {
  std::vector<std::int32_t> numbers;
  numbers.reserve(changes.size() * kPageChangeFields);
  for (const ScreenChange& change : changes) {
    numbers.push_back(static_cast<std::int32_t>(DrawOf(change.kind)));
    numbers.push_back(change.row);
    numbers.push_back(change.column);
    numbers.push_back(static_cast<std::int32_t>(Cp437Glyph(change.glyph)));
  }
  return numbers;
}

}  // namespace zambrik
