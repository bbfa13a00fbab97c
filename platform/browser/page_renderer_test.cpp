#include "platform/browser/page_renderer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/browser/page_codes.h"

namespace zambrik {
namespace {

std::int32_t Draw(PageDraw kind) { return static_cast<std::int32_t>(kind); }

TEST(PageRendererTest, FourNumbersForEachChangeInOrder) {
  using Kind = ScreenChange::Kind;
  const std::vector<ScreenChange> changes = {
      {Kind::kPut, 3, 7, 0x84},        // 'ä'
      {Kind::kPut, 1, 80, 0x01},       // a control byte shows its picture
      {Kind::kPut, 25, 1, 0x00},       // 0 is a blank
      {Kind::kPut, 2, 2, 0x7F},        // the house
      {Kind::kPut, 24, 79, 'A'},       // a letter as itself
      {Kind::kScrollWindow, 0, 0, 0},  // the window up a row: no place
      {Kind::kClearWindow, 0, 0, 0},   // the window blank
      {Kind::kBell, 0, 0, 0},          // the bell
      {Kind::kScrollScreen, 0, 0, 0},  // the whole screen up a row
  };
  const std::vector<std::int32_t> expected = {
      Draw(PageDraw::kPut),          3,  7,  0x00E4,
      Draw(PageDraw::kPut),          1,  80, 0x263A,
      Draw(PageDraw::kPut),          25, 1,  ' ',
      Draw(PageDraw::kPut),          2,  2,  0x2302,
      Draw(PageDraw::kPut),          24, 79, 'A',
      Draw(PageDraw::kScrollWindow), 0,  0,  ' ',
      Draw(PageDraw::kClearWindow),  0,  0,  ' ',
      Draw(PageDraw::kBell),         0,  0,  ' ',
      Draw(PageDraw::kScrollScreen), 0,  0,  ' ',
  };
  EXPECT_EQ(RenderForPage(changes), expected);
  EXPECT_TRUE(RenderForPage({}).empty());
}

}  // namespace
}  // namespace zambrik
