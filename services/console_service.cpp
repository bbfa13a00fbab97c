#include "services/console_service.h"

#include "errors/error_stop.h"
#include "platform/control_codes.h"
#include "services/environment.h"
#include "services/number_text.h"
#include "services/timer.h"

namespace zambrik {
namespace {

/// After this many key polls in a row that found nothing, each further one
/// lets the processor rest until a key comes, for a short while at most.
constexpr int kBusyPolls = 64;

/// The environment entry that lets a script skip the timed waits, and the
/// one value that skips them.
constexpr std::string_view kWaitSetting = "ZAMBRIK_WAIT";
constexpr std::string_view kNoWait = "0";

/// Whether an extended key with `scan` is given to the program; the others
/// are dropped: Ctrl+2, Shift+Tab, Alt with a letter, F1 to F10, the cursor
/// keys, F1 to F10 with Shift, Ctrl or Alt, Ctrl with the cursor keys, Alt
/// with a digit, minus or equals, and F11 and F12 alone and with Shift, Ctrl
/// or Alt.
bool IsKeptScanCode(unsigned char scan) {
  const auto is = [scan](ScanCode code) {
    return scan == static_cast<unsigned char>(code);
  };
  const auto from = [scan](ScanCode first, ScanCode last) {
    return scan >= static_cast<unsigned char>(first) &&
           scan <= static_cast<unsigned char>(last);
  };
  return is(ScanCode::kCtrl2) || from(ScanCode::kShiftTab, ScanCode::kAltP) ||
         from(ScanCode::kAltA, ScanCode::kAltL) ||
         from(ScanCode::kAltZ, ScanCode::kAltM) ||
         from(ScanCode::kF1, ScanCode::kF10) ||
         from(ScanCode::kHome, ScanCode::kPgUp) || is(ScanCode::kLeft) ||
         is(ScanCode::kRight) || from(ScanCode::kEnd, ScanCode::kAltF12);
}

}  // namespace

ConsoleService::ConsoleService(Host& host, ProgramEnd& end, ScreenStart start)
    : host_(host), end_(end) {
  if (start == ScreenStart::kNow) StartScreen();
}

void ConsoleService::StartScreen() {
  if (!host_.OutputIsConsole() || screen_) return;
  // The cells first: a screen too large for the memory stops the run while
  // the terminal is still as the run found it.
  const ScreenGeometry size = host_.ScreenSize();
  screen_.emplace(size.rows, size.width, size.cursor.row, size.cursor.column);
  if (!screen_->has_cells()) {
    screen_.reset();
    ErrorStop(ErrorCode::kOutOfMemory, FailurePlace::kScreenStorage);
  }
  const ScreenGeometry geometry = host_.StartScreen();
  screen_->PlaceStartCursor(geometry.cursor.row, geometry.cursor.column);
  Draw();
}

std::int16_t ConsoleService::Width() const {
  return screen_ ? screen_->width() : kTextModeWidth;
}

std::int32_t ConsoleService::RawColumn() const {
  return screen_ ? screen_->cursor_column() : column_;
}

void ConsoleService::Put(std::string_view text) {
  if (screen_) {
    screen_->Print(text);
    return;
  }
  std::string out;
  Write(text, out);
  Flush(out);
}

void ConsoleService::EndLine() {
  if (screen_) {
    screen_->EndLine();
    return;
  }
  std::string out;
  EndLine(out);
  Flush(out);
}

void ConsoleService::Draw() {
  if (screen_)
    host_.DrawScreen(screen_->TakeChanges(), screen_->visible_cursor());
}

void ConsoleService::PrintText(std::string_view text) {
  Put(text);
  Draw();
}

void ConsoleService::PrintLine(std::string_view text) {
  if (screen_) {
    screen_->Print(text);
    screen_->EndLine();
    Draw();
    return;
  }
  std::string out;
  Write(text, out);
  EndLine(out);
  Flush(out);
}

void ConsoleService::PrintIntegerZoned(std::int16_t n) {
  Put(IntegerText(n) + ' ');
  const std::int32_t c = RawColumn();
  const std::int32_t b = kZoneWidth - ((c - 1) % kZoneWidth);
  if (Width() - c + 1 < b + kZoneWidth && c != 1) {
    EndLine();
  } else {
    Put(std::string(static_cast<std::size_t>(b), ' '));
  }
  Draw();
}

std::int16_t ConsoleService::CursorRow() const {
  return screen_ ? screen_->next_row() : row_;
}

std::int16_t ConsoleService::CursorColumn() const {
  if (screen_) return screen_->next_column();
  // A column past the last cell is a pending wrap: the next character goes to
  // column 1.
  return column_ > kTextModeWidth ? 1 : static_cast<std::int16_t>(column_);
}

void ConsoleService::SetCursor(std::int16_t row, std::int16_t column) {
  const std::int16_t rows = screen_ ? screen_->rows() : kTextModeRows;
  if (row < 1 || row > rows || column < 1 || column > Width()) {
    ErrorStop(ErrorCode::kIllegalFunctionCall, FailurePlace::kSetCursor);
  }
  if (screen_) {
    screen_->SetCursor(row, column);
    Draw();
    return;
  }
  row_ = row;
  column_ = column;
}

void ConsoleService::Write(std::string_view text, std::string& out) {
  if (EndsLineFirst(text.size(), column_, kTextModeWidth)) EndLine(out);
  for (const char c : text) {
    switch (c) {
      case kNul:  // not written, still counted
        ++column_;
        break;
      case kTab:  // on to the next tab stop
        out += c;
        do {
          ++column_;
        } while (!IsTabStop(column_));
        break;
      case kLineFeed:  // each a line end, CR LF
      case kCarriageReturn:
        EndLine(out);
        break;
      case kCursorHome:  // written as they are, back to column 1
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

void ConsoleService::EndLine(std::string& out) {
  out += kLineEnd;
  column_ = 1;
}

void ConsoleService::Flush(std::string& out) {
  if (!out.empty()) host_.WriteOutput(out);
}

Text ConsoleService::PollConsoleKey() {
  PcKey key;
  for (;;) {
    if (!host_.ReadKey(&key)) {
      if (++empty_polls_ > kBusyPolls) host_.WaitBrieflyForKey();
      return Text();
    }
    empty_polls_ = 0;
    if (key.character != 0 || IsKeptScanCode(key.scan)) return KeyText(key);
    // Any other extended key, Ctrl+Break (scan code 0) too, is dropped:
    // poll again.
  }
}

Text ConsoleService::PollKey() {
  if (host_.InputIsConsole()) return PollConsoleKey();
  const int byte = host_.ReadInputByte();
  if (byte < 0) end_.EndProgram();
  return Text(1, static_cast<char>(byte));
}

void ConsoleService::WaitSeconds(std::int32_t seconds) {
  // A script that sets ZAMBRIK_WAIT=0 says nobody is watching.
  if (EnvironmentValue(host_, kWaitSetting) == Text(kNoWait)) return;
  const std::int64_t ticks = TicksForSeconds(seconds);
  host_.WaitForNewKey(ticks == 0 ? kNoDeadline
                                 : host_.Now() + TickDuration(ticks));
}

void ConsoleService::WriteReport(std::string_view bytes) {
  if (!screen_) {
    host_.WriteOutput(bytes);
    return;
  }
  screen_->WriteTeletype(bytes);
  Draw();
}

void ConsoleService::WaitForPromptKey() {
  host_.DiscardKeys();
  PcKey key;
  while (!host_.ReadKey(&key)) {
    if (!host_.WaitForKey()) return;
  }
}

}  // namespace zambrik
