// The positions of the places that can fail. They are chosen once and kept
// for good, so this table is written out by hand: a row changed in the
// list, or a place added without its row here, fails.

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <utility>

#include "errors/error_stop.h"

namespace zambrik {
namespace {

std::string Shown(FailurePosition position) {
  char text[16];
  std::snprintf(text, sizeof text, "%04X:%04X", position.segment,
                position.offset);
  return text;
}

const struct {
  FailurePlace place;
  const char* position;
} kPinned[] = {
    {FailurePlace::kExceptionStorage, "0001:0010"},
    {FailurePlace::kDependentExceptionStorage, "0001:0020"},
    {FailurePlace::kBinaryWeightExponent, "0002:0010"},
    {FailurePlace::kHexTextLength, "0002:0020"},
    {FailurePlace::kDecimalBeyondDouble, "0003:0010"},
    {FailurePlace::kDecimalAtDoubleLimit, "0003:0020"},
    {FailurePlace::kDecimalInt16Suffix, "0003:0030"},
    {FailurePlace::kDecimalInt32Suffix, "0003:0040"},
    {FailurePlace::kBasedInt16Suffix, "0003:0050"},
    {FailurePlace::kBasedInt32Suffix, "0003:0060"},
    {FailurePlace::kRoundToInt16, "0004:0010"},
    {FailurePlace::kRoundToInt32, "0004:0020"},
    {FailurePlace::kStoreDouble, "0004:0030"},
    {FailurePlace::kStoreSingle, "0004:0040"},
    {FailurePlace::kSubtract, "0004:0050"},
    {FailurePlace::kAdd, "0004:0060"},
    {FailurePlace::kMultiply, "0004:0070"},
    {FailurePlace::kDivide, "0004:0080"},
    {FailurePlace::kQuotient32, "0004:0090"},
    {FailurePlace::kRemainder32, "0004:00A0"},
    {FailurePlace::kPowerOfZero, "0004:00B0"},
    {FailurePlace::kPowerOfNegativeBase, "0004:00C0"},
    {FailurePlace::kPowerBeyondRange, "0004:00D0"},
    {FailurePlace::kPowerResult, "0004:00E0"},
    {FailurePlace::kSquareRoot, "0004:00F0"},
    {FailurePlace::kSine, "0004:0100"},
    {FailurePlace::kCosine, "0004:0110"},
    {FailurePlace::kScreenStorage, "0005:0010"},
    {FailurePlace::kSetCursor, "0005:0020"},
    {FailurePlace::kEnvironmentIndex, "0006:0010"},
    {FailurePlace::kNoFreeFileNumber, "0007:0010"},
    {FailurePlace::kOpenNameOrNumber, "0007:0020"},
    {FailurePlace::kOpenAlreadyOpen, "0007:0030"},
    {FailurePlace::kOpenDosName, "0007:0040"},
    {FailurePlace::kOpenFile, "0007:0050"},
    {FailurePlace::kPrintLineNumber, "0007:0060"},
    {FailurePlace::kCommitFile, "0007:0070"},
    {FailurePlace::kWriteOutFile, "0007:0080"},
};

TEST(FailurePlacesTest, EachPlaceKeepsItsPosition) {
  for (const auto& row : kPinned) {
    SCOPED_TRACE(row.position);
    EXPECT_EQ(Shown(PositionOf(row.place)), row.position);
  }
}

TEST(FailurePlacesTest, EveryPlaceIsPinnedOnce) {
  std::set<FailurePlace> pinned;
  for (const auto& row : kPinned) {
    EXPECT_TRUE(pinned.insert(row.place).second)
        << "pinned twice: " << row.position;
  }
  for (const FailurePlace place : kFailurePlaces) {
    EXPECT_EQ(pinned.count(place), 1u)
        << "no pinned position for place " << static_cast<int>(place) << " at "
        << Shown(PositionOf(place));
  }
}

// Two places never share a position, and every place lies after the line
// table's pair at offset 0, so the report names line 450 for each.
TEST(FailurePlacesTest, PositionsAreDistinctAndAfterTheLinePair) {
  std::set<std::pair<int, int>> seen;
  for (const FailurePlace place : kFailurePlaces) {
    const FailurePosition position = PositionOf(place);
    SCOPED_TRACE(Shown(position));
    EXPECT_TRUE(seen.insert({position.segment, position.offset}).second);
    EXPECT_GT(position.offset, 0);
  }
}

}  // namespace
}  // namespace zambrik
