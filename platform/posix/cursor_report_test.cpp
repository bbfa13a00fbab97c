#include "platform/posix/cursor_report.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>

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
      {"\x1b[25;", kSettled, Status::kAnswer, 5, false, {0, 0}},
      {"", kSettled, Status::kNone, 0, false, {0, 0}},
      // Keys, and sequences of another form.
      {"a", kMore, Status::kNone, 0, false, {0, 0}},
      {"\x1b[A", kMore, Status::kNone, 0, false, {0, 0}},
      {"\x1bOR", kMore, Status::kNone, 0, false, {0, 0}},
      {"\x1b[1;5A", kMore, Status::kNone, 0, false, {0, 0}},
      {"\x1b[13~", kMore, Status::kNone, 0, false, {0, 0}},
      // However many digits: the answer, naming no cell.
      {"\x1b[123456789012345R", kMore, Status::kAnswer, 18, false, {0, 0}},
      {"\x1b[12345;1234567", kMore, Status::kIncomplete, 0, false, {0, 0}},
      {"\x1b[99999999999999999999;1R",
       kMore,
       Status::kAnswer,
       25,
       false,
       {0, 0}},
      {"\x1b[" + std::string(300, '9') + "R",
       kMore,
       Status::kAnswer,
       303,
       false,
       {0, 0}},
      {"\x1b[" + std::string(40, '0') + "25;" + std::string(40, '0') + "1R",
       kMore,
       Status::kAnswer,
       87,
       true,
       {25, 1}},
      // The 8-bit CSI, raw and as UTF-8.
      {"\x9b"
       "25;1R",
       kMore,
       Status::kAnswer,
       6,
       true,
       {25, 1}},
      {"\xc2\x9b"
       "25;1R",
       kMore,
       Status::kAnswer,
       7,
       true,
       {25, 1}},
      {"\x9b", kMore, Status::kIncomplete, 0, false, {0, 0}},
      {"\xc2", kMore, Status::kIncomplete, 0, false, {0, 0}},
      {"\xc2", kSettled, Status::kNone, 0, false, {0, 0}},
      {"\xc2\xa9", kMore, Status::kNone, 0, false, {0, 0}},
      // DEC's private form names the cell, with a page or without; other
      // markers and sub-parameters name none.
      {"\x1b[?25;1R", kMore, Status::kAnswer, 8, true, {25, 1}},
      {"\x1b[?25;1;1R", kMore, Status::kAnswer, 10, true, {25, 1}},
      {"\x1b[?25R", kMore, Status::kAnswer, 6, false, {0, 0}},
      {"\x1b[>25;1R", kMore, Status::kAnswer, 8, false, {0, 0}},
      {"\x1b[25;1;1R", kMore, Status::kAnswer, 9, false, {0, 0}},
      {"\x1b[25:1;1R", kMore, Status::kAnswer, 9, false, {0, 0}},
      {"\x1b[25;1?R", kMore, Status::kAnswer, 8, false, {0, 0}},
      {"\x1b[?", kMore, Status::kIncomplete, 0, false, {0, 0}},
      // Cut off by the end of what the terminal sent: all of it is the
      // answer, naming no cell; a lone ESC is the Escape key.
      {"\x1b[", kSettled, Status::kAnswer, 2, false, {0, 0}},
      {"\x1b[25;1", kSettled, Status::kAnswer, 6, false, {0, 0}},
      {"\x9b"
       "25",
       kSettled,
       Status::kAnswer,
       3,
       false,
       {0, 0}},
      {"\x1b[?25;", kSettled, Status::kAnswer, 6, false, {0, 0}},
      {"\x1b", kSettled, Status::kNone, 0, false, {0, 0}},
      // Another final byte after the parameters: no answer, cut off or not.
      {"\x1b[25;1x", kSettled, Status::kNone, 0, false, {0, 0}},
      {"\x1b[25 R", kMore, Status::kNone, 0, false, {0, 0}},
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
      {"x\x9b"
       "3;4R",
       1},
      {"x\xc2\x9b"
       "3;4R",
       1},
      {"x\x1b[?3;4R", 1},
      {"x\x1b[" + std::string(300, '1') + ";4R", 1},
      {"\x1b[3;4", std::string::npos},
      {"3;4R", std::string::npos},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.start);
    EXPECT_EQ(FindCursorReportAtEnd(c.bytes), c.start);
  }
}

TEST(CursorReport, AnswerBegunAtTheEnd) {
  const struct {
    std::string bytes;
    std::size_t start;
  } cases[] = {
      {"x\x1b[3;", 1},
      {"x\x1b[", 1},
      {"x\x1b", 1},
      {"x\x9b"
       "3",
       1},
      {"x\xc2\x9b", 1},
      {"x\xc2", 1},
      {"x\x1b[?3;4", 1},
      {"\x1b[" + std::string(300, '1'), 0},
      // Whole, or no answer at all.
      {"x\x1b[3;4R", std::string::npos},
      {"x\x1b[3;4x", std::string::npos},
      {"x", std::string::npos},
      {"", std::string::npos},
      {"3;4", std::string::npos},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes.substr(c.bytes.empty() ? 0 : 1));
    EXPECT_EQ(FindBegunCursorReportAtEnd(c.bytes), c.start);
  }
}

// An answer longer than the reader's buffer is shortened as it comes: the
// shortened bytes tell what the whole would have told, whatever follows.
TEST(CursorReport, BegunAnswerShortenedTellsTheSame) {
  const struct {
    std::string begun;
    std::string shortened;  // the same as `begun` when nothing is shortened
  } cases[] = {
      {"x\x1b[0025;123456", "x\x1b[25;32768"},
      {"x\x1b[" + std::string(4000, '0') + "7", "x\x1b[7"},
      {"x\x1b[" + std::string(4000, '9'), "x\x1b[32768"},
      {"\x9b" + std::string(50, '1') + ";0001",
       "\x9b"
       "32768;1"},
      {"\xc2\x9b"
       "0010;0001",
       "\xc2\x9b"
       "10;1"},
      {"\x1b[?0010;0001;0001", "\x1b[?10;1;1"},
      {"\x1b[1;2;3;4;5;6;7;8", "\x1b[1;2;3;"},
      {"\x1b[1:2;33333333", "\x1b[:"},
      {"\x1b[;;", "\x1b[;;"},
      // Nothing to shorten, or no answer begun.
      {"x\x1b[25;1", "x\x1b[25;1"},
      {"x\x1b[", "x\x1b["},
      {"x\x1b", "x\x1b"},
      {"x\x1b[25;1R", "x\x1b[25;1R"},
      {"abc", "abc"},
  };
  const std::string continuations[] = {"",    "R",     "1R", "0;1R",
                                       ";2R", ";1;1R", ":R", "A"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shortened);
    std::string bytes = c.begun;
    bytes.resize(ShortenBegunCursorReport(bytes.data(), bytes.size()));
    EXPECT_EQ(bytes, c.shortened);
    const std::size_t start = FindBegunCursorReportAtEnd(c.begun);
    if (start == std::string::npos) continue;
    for (const std::string& more : continuations) {
      SCOPED_TRACE(more);
      for (const bool more_may_come : {kMore, kSettled}) {
        const CursorReport whole =
            DecodeCursorReport(c.begun.substr(start) + more, more_may_come);
        const CursorReport short_form =
            DecodeCursorReport(bytes.substr(start) + more, more_may_come);
        EXPECT_EQ(short_form.status, whole.status);
        EXPECT_EQ(short_form.named, whole.named);
        EXPECT_EQ(short_form.position.row, whole.position.row);
        EXPECT_EQ(short_form.position.column, whole.position.column);
      }
    }
  }
}

/// The bytes read from a terminal that has sent `unread` and holds `later`
/// still, each read giving one byte of it.
class FakeSource final : public OwedCursorAnswer::Source {
 public:
  FakeSource(std::string unread, std::string later)
      : unread_(std::move(unread)), later_(std::move(later)) {}
  std::string_view Unread() const override { return unread_; }
  void Cut(std::size_t offset, std::size_t count) override {
    unread_.erase(offset, count);
  }
  bool ReadMore(int) override {
    if (later_.empty()) return false;
    unread_ += later_[0];
    later_.erase(0, 1);
    return true;
  }
  const std::string& later() const { return later_; }

 private:
  std::string unread_;
  std::string later_;
};

TEST(OwedCursorAnswer, IsTakenWhereverItComes) {
  enum class Take { kFirst, kAnywhere, kAnywhereWithoutReading };
  const struct {
    const char* name;
    Take take;
    std::string unread;
    std::string later;  // what the terminal sends on, a byte at a time
    bool taken;
    std::string left;  // the unread bytes afterwards
  } cases[] = {
      {"first, whole", Take::kFirst, "\x1b[25;1Rab", "", true, "ab"},
      {"first, its rest on its way", Take::kFirst, "\x1b[25", ";1Rab", true,
       ""},
      {"first, cut off", Take::kFirst, "\x1b[25;", "", true, ""},
      {"first, 300 digits", Take::kFirst, "\x1b[" + std::string(300, '7') + "R",
       "", true, ""},
      {"first, 8-bit", Take::kFirst,
       "\x9b"
       "25;1Rx",
       "", true, "x"},
      {"first, a key", Take::kFirst, "a\x1b[25;1R", "", false, "a\x1b[25;1R"},
      {"first, Escape", Take::kFirst, "\x1b", "", false, "\x1b"},
      {"anywhere, after keys", Take::kAnywhere, "ab\x1b[?25;1Rc", "", true,
       "abc"},
      {"anywhere, after a UTF-8 character", Take::kAnywhere,
       "\xc3\xa4\x9b"
       "2;1R",
       "", true, "\xc3\xa4"},
      // 9B inside a character ("ě" is C4 9B) is no 8-bit CSI.
      {"anywhere, 9B inside a character", Take::kAnywhere,
       "\xc4\x9b"
       "2;1R",
       "", false,
       "\xc4\x9b"
       "2;1R"},
      {"anywhere, begun at the end", Take::kAnywhere, "ab\x1b[2", "5;1R", true,
       "ab"},
      {"anywhere, cut off at the end", Take::kAnywhere, "ab\x1b[2", "", true,
       "ab"},
      {"anywhere, an arrow key is no answer", Take::kAnywhere, "\x1b[A", "",
       false, "\x1b[A"},
      {"anywhere, a lone ESC at the end stays Escape", Take::kAnywhere, "a\x1b",
       "", false, "a\x1b"},
      {"anywhere without reading, cut off", Take::kAnywhereWithoutReading,
       "a\x1b[25", ";1R", true, "a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeSource source(c.unread, c.later);
    OwedCursorAnswer answer(source, 30);
    answer.Owe();
    bool taken = false;
    switch (c.take) {
      case Take::kFirst:
        taken = answer.TakeFirst();
        break;
      case Take::kAnywhere:
        taken = answer.TakeAnywhere(true);
        break;
      case Take::kAnywhereWithoutReading:
        taken = answer.TakeAnywhere(false);
        break;
    }
    EXPECT_EQ(taken, c.taken);
    EXPECT_EQ(answer.owed(), !c.taken);
    EXPECT_EQ(std::string(source.Unread()), c.left);
  }
}

TEST(OwedCursorAnswer, AtTheEndGivesTheCell) {
  FakeSource source("x\x1b[12;34R", "");
  OwedCursorAnswer answer(source, 30);
  answer.Owe();
  CursorReport report;
  ASSERT_TRUE(answer.TakeAtEnd(&report));
  EXPECT_TRUE(report.named);
  EXPECT_EQ(report.position.row, 12);
  EXPECT_EQ(report.position.column, 34);
  EXPECT_EQ(source.Unread(), "x");
  EXPECT_FALSE(answer.owed());
}

TEST(OwedCursorAnswer, IsCutOutOfWhatTheTerminalHeld) {
  const struct {
    std::string held;
    std::string left;
    bool taken;
  } cases[] = {
      {"ab\x1b[25;1Rcd", "abcd", true},
      {"ab\x9b"
       "25;1R",
       "ab", true},
      {"ab\x1b[?25;1;1R", "ab", true},
      {"ab\x1b[" + std::string(300, '2') + ";1Rc", "abc", true},
      {"ab\x1b[25", "ab", true},  // cut off at the end
      {"ab\x1b[Acd", "ab\x1b[Acd", false},
      {"ab\x1b", "ab\x1b", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.left);
    FakeSource source("", "");
    OwedCursorAnswer answer(source, 30);
    answer.Owe();
    std::string held = c.held;
    held.resize(answer.CutFrom(held.data(), held.size()));
    EXPECT_EQ(held, c.left);
    EXPECT_EQ(answer.owed(), !c.taken);
  }
}

}  // namespace
}  // namespace zambrik
