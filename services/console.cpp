#include "services/console.h"

#include "errors/error_stop.h"
#include "platform/cp437.h"
#include "services/number_text.h"

namespace zambrik {
namespace {

constexpr char kNul = 0x00;
constexpr char kTab = 0x09;
constexpr char kLineFeed = 0x0A;
constexpr char kHome = 0x0B;
constexpr char kFormFeed = 0x0C;
constexpr char kCarriageReturn = 0x0D;
constexpr std::string_view kLineEnd = "\r\n";

/// The longest wait that has a limit, in seconds.
constexpr std::int32_t kLongestTimedWait = 131071;

}  // namespace

void Console::PrintText(std::string_view text) {
  std::string out;
  Write(text, out);
  Flush(out);
}

void Console::PrintLine(std::string_view text) {
  std::string out;
  Write(text, out);
  LineEnd(out);
  Flush(out);
}

void Console::PrintIntegerZoned(std::int16_t n) {
  std::string out;
  Write(IntegerText(n) + ' ', out);
  const std::int32_t c = column_;
  const std::int32_t b = kZoneWidth - ((c - 1) % kZoneWidth);
  if (kScreenWidth - c + 1 < b + kZoneWidth && c != 1) {
    LineEnd(out);
  } else {
    Write(std::string(static_cast<std::size_t>(b), ' '), out);
  }
  Flush(out);
}

std::int16_t Console::CursorColumn(std::int16_t /*dummy*/) const {
  // A column past the last cell is a pending wrap: the next character goes to
  // column 1.
  return column_ > kScreenWidth ? 1 : static_cast<std::int16_t>(column_);
}

void Console::SetCursor(std::int16_t row, std::int16_t column) {
  if (row < 1 || row > kScreenRows || column < 1 || column > kScreenWidth) {
    ErrorStop(ErrorCode::kIllegalFunctionCall);
  }
  row_ = row;
  column_ = column;
}

void Console::Write(std::string_view text, std::string& out) {
  // Fit rule: every byte counts, control characters included.
  if (static_cast<std::int32_t>(text.size()) > kScreenWidth - column_ + 1 &&
      column_ != 1) {
    LineEnd(out);
  }
  for (const char c : text) {
    switch (c) {
      case kNul:  // not written, still counted
        ++column_;
        break;
      case kTab:  // on to the next tab stop
        out += c;
        column_ += kTabWidth - (column_ - 1) % kTabWidth;
        break;
      case kLineFeed:  // each a line end, CR LF
      case kCarriageReturn:
        LineEnd(out);
        break;
      case kHome:  // written as they are, back to column 1
      case kFormFeed:
        out += c;
        column_ = 1;
        break;
      default:
        out += c;
        ++column_;
        break;
    }
  }
}

void Console::LineEnd(std::string& out) {
  out += kLineEnd;
  column_ = 1;
}

void Console::Flush(std::string& out) {
  if (!out.empty()) host_.WriteOutput(EncodeUtf8(out));
}

int Console::NextInputByte() {
  if (unread_input_.empty()) return host_.ReadInputByte();
  const auto byte = static_cast<unsigned char>(unread_input_.front());
  unread_input_.erase(0, 1);
  return byte;
}

Text Console::PollKey() {
  const int lead = NextInputByte();
  if (lead < 0) host_.Exit(0);
  // A UTF-8 character is one key. A byte that breaks the sequence off is
  // read again by the next poll, where it may begin a character of its own.
  std::string bytes(1, static_cast<char>(lead));
  const std::size_t length =
      Utf8SequenceLength(static_cast<unsigned char>(lead));
  while (bytes.size() < length) {
    const int next = NextInputByte();
    if (next < 0) break;
    if ((next & 0xC0) != 0x80) {
      unread_input_.insert(unread_input_.begin(), static_cast<char>(next));
      break;
    }
    bytes += static_cast<char>(next);
  }
  const Text decoded = DecodeUtf8(bytes);
  if (decoded.size() == 1) return decoded;
  // Not UTF-8: the bytes pass one by one, each a key of its own.
  unread_input_.insert(0, bytes, 1, std::string::npos);
  return Text(1, bytes.front());
}

std::int64_t Console::TicksForSeconds(std::int32_t seconds) {
  if (seconds < 1 || seconds > kLongestTimedWait) return 0;
  const std::int64_t n = seconds;
  return 18 * n + n / 5 + (n % 5 >= 3 ? 1 : 0);
}

void Console::WaitSeconds(std::int32_t seconds) {
  host_.WaitTicks(TicksForSeconds(seconds));
}

}  // namespace zambrik
