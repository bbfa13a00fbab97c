#include "platform/posix/cursor_report.h"

#include <gtest/gtest.h>

#include <string>

namespace zambrik {
namespace {

using namespace std::string_literals;
using Status = CursorReport::Status;

constexpr bool kMore = true;      // more bytes may still come
constexpr bool kSettled = false;  // the reader has waited: take what is there

TEST(CursorReport, Answers) {
  const struct {
    std::string bytes;
    bool more_may_come;
    Status status;
    std::size_t consumed;
    bool named;
    ScreenPosition position;
  } cases[] = {
      {"\x1b[25;1R", kMore, Status::kAnswer, 7, true, {25, 1}},
      // What follows the answer is the next key's.
      {"\x1b[3;14Rab", kSettled, Status::kAnswer, 7, true, {3, 14}},
      {"\x1b[32767;32767R",
       kSettled,
       Status::kAnswer,
       14,
       true,
       {32767, 32767}},
      // Malformed, yet the answer: taken in, naming no cell.
      {"\x1b[0;1R", kMore, Status::kAnswer, 6, false, {0, 0}},
      {"\x1b[25R", kMore, Status::kAnswer, 5, false, {0, 0}},
      {"\x1b[;R", kMore, Status::kAnswer, 4, false, {0, 0}},
      {"\x1b[R", kMore, Status::kAnswer, 3, false, {0, 0}},
      {"\x1b[1;2;3R", kMore, Status::kAnswer, 8, false, {0, 0}},
      // Past the model's largest row: no cell, and no number that wraps.
      {"\x1b[32768;1R", kMore, Status::kAnswer, 10, false, {0, 0}},
      {"\x1b[99999;99999R", kMore, Status::kAnswer, 14, false, {0, 0}},
      // Shift+F3's form is the answer while one is owed.
      {"\x1b[1;2R", kMore, Status::kAnswer, 6, true, {1, 2}},
      // Beginnings of an answer.
      {"\x1b", kMore, Status::kIncomplete, 0, false, {0, 0}},
      {"\x1b[", kMore, Status::kIncomplete, 0, false, {0, 0}},
      {"\x1b[25;", kMore, Status::kIncomplete, 0, false, {0, 0}},
      {"", kMore, Status::kIncomplete, 0, false, {0, 0}},
      {"\x1b[25;", kSettled, Status::kNone, 0, false, {0, 0}},
      {"", kSettled, Status::kNone, 0, false, {0, 0}},
      // Keys, and sequences of another form.
      {"a", kMore, Status::kNone, 0, false, {0, 0}},
      {"\x1b[A", kMore, Status::kNone, 0, false, {0, 0}},
      {"\x1bOR", kMore, Status::kNone, 0, false, {0, 0}},
      {"\x1b[1;5A", kMore, Status::kNone, 0, false, {0, 0}},
      {"\x1b[13~", kMore, Status::kNone, 0, false, {0, 0}},
      // Longer than any answer: a paste of digits is no answer.
      {"\x1b[123456789012345R", kMore, Status::kNone, 0, false, {0, 0}},
      {"\x1b[12345;1234567", kMore, Status::kNone, 0, false, {0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(
        c.bytes.substr(c.bytes.empty() || c.bytes[0] != '\x1b' ? 0 : 1));
    const CursorReport report = DecodeCursorReport(c.bytes, c.more_may_come);
    EXPECT_EQ(report.status, c.status);
    EXPECT_EQ(report.consumed, c.consumed);
    EXPECT_EQ(report.named, c.named);
    if (c.named) {
      EXPECT_EQ(report.position.row, c.position.row);
      EXPECT_EQ(report.position.column, c.position.column);
    }
  }
}

TEST(CursorReport, AnswerAtTheEndAfterKeys) {
  const struct {
    std::string bytes;
    std::size_t start;
  } cases[] = {
      {"\x1b[25;1R", 0},
      {"x\x1b[3;4R", 1},
      // An arrow key typed before the answer stays a key.
      {"\x1b[A\x1b[3;4R", 3},
      {"\x1b[3;4Rx", std::string::npos},
      {"x", std::string::npos},
      {"", std::string::npos},
      {"\x1b[1;5A", std::string::npos},
      {"R", std::string::npos},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.start);
    EXPECT_EQ(FindCursorReportAtEnd(c.bytes), c.start);
  }
}

}  // namespace
}  // namespace zambrik
