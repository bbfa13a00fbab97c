#include "platform/posix/cursor_report.h"

#include <cstdint>

#include "platform/control_codes.h"

namespace zambrik {
namespace {

/// The largest row or column the screen model holds.
constexpr int kLargestNumber = 32767;

}  // namespace

CursorReport DecodeCursorReport(std::string_view bytes, bool more_may_come) {
  CursorReport report;
  const auto incomplete = [&] {
    if (more_may_come) report.status = CursorReport::Status::kIncomplete;
    return report;
  };
  if (bytes.empty()) return incomplete();
  if (bytes[0] != kEscape) return report;
  if (bytes.size() < 2) return incomplete();
  if (bytes[1] != '[') return report;
  // 1. The parameters: digits and semicolons, up to the final R.
  int numbers[2] = {0, 0};
  int fields = 1;
  bool digits_in[2] = {false, false};
  bool fits = true;
  for (std::size_t i = 2; i < bytes.size(); ++i) {
    if (i >= kLongestCursorReport) return report;
    const char c = bytes[i];
    if (c >= '0' && c <= '9') {
      if (fields <= 2) {
        int& number = numbers[fields - 1];
        digits_in[fields - 1] = true;
        if (number <= kLargestNumber) number = number * 10 + (c - '0');
      }
    } else if (c == ';') {
      ++fields;
    } else if (c == 'R') {
      // 2. The answer, which names a cell only as two numbers from 1.
      report.status = CursorReport::Status::kAnswer;
      report.consumed = i + 1;
      fits = fields == 2 && digits_in[0] && digits_in[1] && numbers[0] > 0 &&
             numbers[1] > 0 && numbers[0] <= kLargestNumber &&
             numbers[1] <= kLargestNumber;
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
  return incomplete();
}

std::size_t FindCursorReportAtEnd(std::string_view bytes) {
  if (bytes.empty() || bytes.back() != 'R') return std::string_view::npos;
  const std::size_t start = bytes.rfind("\x1B[");
  if (start == std::string_view::npos) return start;
  const CursorReport report = DecodeCursorReport(bytes.substr(start), false);
  if (report.status != CursorReport::Status::kAnswer ||
      start + report.consumed != bytes.size()) {
    return std::string_view::npos;
  }
  return start;
}

}  // namespace zambrik
