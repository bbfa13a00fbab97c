#include "platform/posix/cursor_report.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/control_codes.h"
#include "platform/screen_change.h"

namespace zambrik {
namespace {

/// The 8-bit CSI, and the lead byte of its UTF-8 form.
constexpr char kCsi8 = '\x9B';
constexpr char kC1Lead = '\xC2';

/// The introducer at the front of `bytes`: its length (2 for ESC [ and for
/// C2 9B, 1 for 9B), 0 when there is none, -1 when the bytes so far may
/// begin one.
int IntroducerLength(std::string_view bytes) {
  if (bytes.empty()) return -1;
  if (bytes[0] == kCsi8) return 1;
  if (bytes[0] != kEscape && bytes[0] != kC1Lead) return 0;
  if (bytes.size() < 2) return -1;
  const char second = bytes[0] == kEscape ? '[' : kCsi8;
  return bytes[1] == second ? 2 : 0;
}

/// Whether the byte at `at` continues a UTF-8 character begun before it.
bool ContinuesCharacter(std::string_view bytes, std::size_t at) {
  std::size_t continuations = 0;
  for (std::size_t i = at; i > 0 && continuations < 3;) {
    const auto byte = static_cast<unsigned char>(bytes[--i]);
    if (byte >= 0x80 && byte <= 0xBF) {
      ++continuations;
      continue;
    }
    const std::size_t needs = byte >= 0xF0 && byte <= 0xF7   ? 3
                              : byte >= 0xE0 && byte <= 0xEF ? 2
                              : byte >= 0xC0 && byte <= 0xDF ? 1
                                                             : 0;
    return continuations < needs;
  }
  return false;
}

/// Whether an introducer may stand at `at`: not a 9B inside a UTF-8
/// character, whose C2 form begins at the C2.
bool IntroducerMayStartAt(std::string_view bytes, std::size_t at) {
  const char c = bytes[at];
  if (c == kEscape || c == kC1Lead) return true;
  return c == kCsi8 && !ContinuesCharacter(bytes, at);
}

bool IsParameterByte(char c) { return c >= 0x30 && c <= 0x3F; }

/// Where the introducer ends that stands just before `end`, given that an
/// answer's parameters begin at `end`; npos when none does.
std::size_t IntroducerBefore(std::string_view bytes, std::size_t end) {
  if (end >= 2 && bytes[end - 1] == '[' && bytes[end - 2] == kEscape) {
    return end - 2;
  }
  if (end >= 1 && bytes[end - 1] == kCsi8) {
    return end >= 2 && bytes[end - 2] == kC1Lead ? end - 2 : end - 1;
  }
  return std::string_view::npos;
}

/// Where the parameters at the end of `bytes[0, end)` begin.
std::size_t ParametersBefore(std::string_view bytes, std::size_t end) {
  while (end > 0 && IsParameterByte(bytes[end - 1])) --end;
  return end;
}

}  // namespace

CursorReport DecodeCursorReport(std::string_view bytes, bool more_may_come) {
  CursorReport report;
  const int introducer = IntroducerLength(bytes);
  if (introducer == 0) return report;
  if (introducer < 0) {
    // A lone ESC is the Escape key once nothing more comes.
    if (more_may_come) report.status = CursorReport::Status::kIncomplete;
    return report;
  }
  // 1. The parameters: digits and semicolons, after DEC's '?' or none;
  // any other parameter byte makes an answer that names no cell.
  std::size_t i = static_cast<std::size_t>(introducer);
  const bool dec_form = i < bytes.size() && bytes[i] == '?';
  if (dec_form) ++i;
  int numbers[3] = {0, 0, 0};
  bool digits_in[3] = {false, false, false};
  int fields = 1;
  bool plain = true;
  for (; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c >= '0' && c <= '9') {
      if (fields <= 3) {
        int& number = numbers[fields - 1];
        digits_in[fields - 1] = true;
        // Held just past the largest, so that no number of digits wraps.
        number = std::min(number * 10 + (c - '0'), kLargestScreenNumber + 1);
      }
    } else if (c == ';') {
      ++fields;
    } else if (IsParameterByte(c)) {
      plain = false;
    } else if (c == 'R') {
      // 2. The answer, which names a cell only as two numbers from 1.
      report.status = CursorReport::Status::kAnswer;
      report.consumed = i + 1;
      const bool fits = plain && (fields == 2 || (dec_form && fields == 3)) &&
                        digits_in[0] && digits_in[1] && numbers[0] > 0 &&
                        numbers[1] > 0 && numbers[0] <= kLargestScreenNumber &&
                        numbers[1] <= kLargestScreenNumber;
      if (fits) {
        report.named = true;
        report.position = ScreenPosition{static_cast<std::int16_t>(numbers[0]),
                                         static_cast<std::int16_t>(numbers[1])};
      }
      return report;
    } else {
      return report;
    }
  }
  // 3. The bytes end inside the answer: its rest is on its way, or it was
  // cut off there.
  if (more_may_come) {
    report.status = CursorReport::Status::kIncomplete;
  } else {
    report.status = CursorReport::Status::kAnswer;
    report.consumed = bytes.size();
  }
  return report;
}

std::size_t FindCursorReportAtEnd(std::string_view bytes) {
  if (bytes.empty() || bytes.back() != 'R') return std::string_view::npos;
  const std::size_t start =
      IntroducerBefore(bytes, ParametersBefore(bytes, bytes.size() - 1));
  if (start == std::string_view::npos) return start;
  const CursorReport report = DecodeCursorReport(bytes.substr(start), true);
  if (report.status != CursorReport::Status::kAnswer ||
      start + report.consumed != bytes.size()) {
    return std::string_view::npos;
  }
  return start;
}

std::size_t FindBegunCursorReportAtEnd(std::string_view bytes) {
  if (bytes.empty()) return std::string_view::npos;
  // An introducer that has only begun: ESC or C2 as the last byte.
  const char last = bytes.back();
  if (last == kEscape || last == kC1Lead) return bytes.size() - 1;
  const std::size_t start =
      IntroducerBefore(bytes, ParametersBefore(bytes, bytes.size()));
  if (start == std::string_view::npos) return start;
  const CursorReport report = DecodeCursorReport(bytes.substr(start), true);
  return report.status == CursorReport::Status::kIncomplete
             ? start
             : std::string_view::npos;
}

std::size_t ShortenBegunCursorReport(char* bytes, std::size_t count) {
  const std::string_view all(bytes, count);
  const std::size_t start = FindBegunCursorReportAtEnd(all);
  if (start == std::string_view::npos) return count;
  const int introducer = IntroducerLength(all.substr(start));
  if (introducer <= 0) return count;  // only the introducer's first byte
  const std::size_t parameters = start + static_cast<std::size_t>(introducer);
  std::size_t i = parameters;
  const bool dec_form = i < count && all[i] == '?';
  if (dec_form) ++i;
  // The parameters as the parser sees them.
  int numbers[3] = {0, 0, 0};
  bool digits_in[3] = {false, false, false};
  int fields = 1;
  bool plain = true;
  for (; i < count; ++i) {
    const char c = all[i];
    if (c >= '0' && c <= '9') {
      if (fields <= 3) {
        numbers[fields - 1] = std::min(numbers[fields - 1] * 10 + (c - '0'),
                                       kLargestScreenNumber + 1);
        digits_in[fields - 1] = true;
      }
    } else if (c == ';') {
      ++fields;
    } else {
      plain = false;
    }
  }
  // Written again from after the introducer.
  char shortened[32];
  std::size_t length = 0;
  if (!plain) {
    shortened[length++] = ':';
  } else {
    if (dec_form) shortened[length++] = '?';
    for (int field = 0; field < std::min(fields, 4); ++field) {
      if (field > 0) shortened[length++] = ';';
      if (field >= 3 || !digits_in[field]) continue;
      char digits[8];
      int digit_count = 0;
      for (int n = numbers[field]; digit_count == 0 || n > 0; n /= 10) {
        digits[digit_count++] = static_cast<char>('0' + n % 10);
      }
      while (digit_count > 0) shortened[length++] = digits[--digit_count];
    }
  }
  if (parameters + length >= count) return count;
  std::memcpy(bytes + parameters, shortened, length);
  return parameters + length;
}

bool OwedCursorAnswer::TakeAtEnd(CursorReport* report) {
  const std::string_view bytes = source_.Unread();
  const std::size_t start = FindCursorReportAtEnd(bytes);
  if (start == std::string_view::npos) return false;
  *report = DecodeCursorReport(bytes.substr(start), true);
  source_.Cut(start, report->consumed);
  owed_ = 0;
  return true;
}

bool OwedCursorAnswer::TakeFirst() {
  CursorReport report = DecodeCursorReport(source_.Unread(), true);
  while (report.status == CursorReport::Status::kIncomplete) {
    const bool more = source_.ReadMore(settle_milliseconds_);
    report = DecodeCursorReport(source_.Unread(), more);
  }
  if (report.status != CursorReport::Status::kAnswer) return false;
  source_.Cut(0, report.consumed);
  owed_ = 0;
  return true;
}

bool OwedCursorAnswer::TakeAnywhere(bool may_read) {
  for (;;) {
    const std::string_view bytes = source_.Unread();
    for (std::size_t at = 0; at < bytes.size(); ++at) {
      if (!IntroducerMayStartAt(bytes, at)) continue;
      const CursorReport report = DecodeCursorReport(bytes.substr(at), true);
      if (report.status == CursorReport::Status::kAnswer) {
        source_.Cut(at, report.consumed);
        owed_ = 0;
        return true;
      }
    }
    const std::size_t begun = FindBegunCursorReportAtEnd(bytes);
    if (begun == std::string_view::npos) return false;
    // An answer begun at the end has the rest on its way, or was cut off.
    if (may_read && source_.ReadMore(settle_milliseconds_)) continue;
    // The read may have moved the bytes.
    const std::string_view settled = source_.Unread();
    const std::size_t start = FindBegunCursorReportAtEnd(settled);
    if (start == std::string_view::npos) return false;
    const CursorReport report =
        DecodeCursorReport(settled.substr(start), false);
    if (report.status != CursorReport::Status::kAnswer) return false;
    source_.Cut(start, report.consumed);
    owed_ = 0;
    return true;
  }
}

std::size_t OwedCursorAnswer::CutFrom(char* bytes, std::size_t count) {
  const std::string_view all(bytes, count);
  for (std::size_t at = 0; at < count; ++at) {
    if (!IntroducerMayStartAt(all, at)) continue;
    const CursorReport report = DecodeCursorReport(all.substr(at), false);
    if (report.status != CursorReport::Status::kAnswer) continue;
    std::memmove(bytes + at, bytes + at + report.consumed,
                 count - at - report.consumed);
    owed_ = 0;
    return count - report.consumed;
  }
  return count;
}

}  // namespace zambrik
