#include "services/screen_model.h"

#include <algorithm>
#include <new>

#include "platform/control_codes.h"

namespace zambrik {
namespace {

constexpr unsigned char kBlank = 0x20;

/// A window of one row and a last row below it.
constexpr std::int16_t kFewestRows = 2;

std::int16_t Clamp(std::int16_t value, std::int16_t low, std::int16_t high) {
  return std::min(std::max(value, low), high);
}

}  // namespace

ScreenModel::ScreenModel(std::int16_t rows, std::int16_t width,
                         std::int16_t row, std::int16_t column)
    : rows_(std::max(rows, kFewestRows)),
      width_(std::max(width, std::int16_t{1})),
      row_(1),
      column_(1),
      cell_count_(static_cast<std::size_t>(rows_) *
                  static_cast<std::size_t>(width_)),
      // Up to a gigabyte at the largest size: a screen that cannot be had
      // is the caller's to report, not a failure inside the model.
      cells_(new (std::nothrow) unsigned char[cell_count_]) {
  if (cells_ != nullptr) std::fill(cells(), cells_end(), kBlank);
  PlaceStartCursor(row, column);
}

void ScreenModel::PlaceStartCursor(std::int16_t row, std::int16_t column) {
  row_ = Clamp(row, 1, rows_);
  column_ = Clamp(column, 1, width_);
  scroll_pending_ = false;
  if (row_ == rows_) {
    row_ = window_bottom();
    scroll_pending_ = true;
  }
}

void ScreenModel::Print(std::string_view text) {
  if (text.empty()) return;
  BeginOutput();
  // The fit rule first: a pending wrap leaves no cell. Then the bytes in
  // order.
  if (EndsLineFirst(text.size(), column_, width_)) MoveToNextLine();
  for (const char c : text) Write(static_cast<unsigned char>(c));
}

void ScreenModel::EndLine() {
  BeginOutput();
  MoveToNextLine();
}

void ScreenModel::SetCursor(std::int16_t row, std::int16_t column) {
  BeginOutput();
  row_ = Clamp(row, 1, rows_);
  column_ = Clamp(column, 1, width_);
}

void ScreenModel::WriteTeletype(std::string_view bytes) {
  column_ = visible_column();  // from a pending wrap, the last column
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    switch (byte) {
      case kCarriageReturn:  // CR
        column_ = 1;
        break;
      case kLineFeed:  // LF
        NextTeletypeRow();
        break;
      case kBell:  // BEL
        changes_.push_back({ScreenChange::Kind::kBell});
        break;
      default:  // every other byte is a glyph
        cells_[Index(row_, column_)] = byte;
        changes_.push_back({ScreenChange::Kind::kPut, row_, column_, byte});
        if (column_ < width_) {
          ++column_;
        } else {
          column_ = 1;
          NextTeletypeRow();
        }
        break;
    }
  }
}

std::int16_t ScreenModel::next_row() const {
  if (!wrap_pending()) return row_;
  // Where a line end leads: the window's bottom row scrolls and stays, the
  // last row goes back into the window.
  return row_ < window_bottom() ? row_ + 1 : window_bottom();
}

std::int16_t ScreenModel::visible_column() const {
  return std::min(column_, width_);
}

unsigned char ScreenModel::Cell(std::int16_t row, std::int16_t column) const {
  if (row < 1 || row > rows_ || column < 1 || column > width_) return kBlank;
  return cells_[Index(row, column)];
}

std::string ScreenModel::RowText(std::int16_t row) const {
  if (row < 1 || row > rows_) return {};
  const auto begin = cells() + Index(row, 1);
  return std::string(begin, begin + width_);
}

std::vector<ScreenChange> ScreenModel::TakeChanges() {
  std::vector<ScreenChange> taken;
  taken.swap(changes_);
  return taken;
}

void ScreenModel::BeginOutput() {
  if (!scroll_pending_) return;
  scroll_pending_ = false;
  ScrollWindow();
}

void ScreenModel::Write(unsigned char byte) {
  switch (byte) {
    case kBell:  // BEL: the bell alone; the cursor and a pending wrap stay
      changes_.push_back({ScreenChange::Kind::kBell});
      break;
    case kTab:  // HT: blanks to the next stop, or to the end of the row
      do {
        PutGlyph(kBlank);
      } while (!IsTabStop(column_) && !wrap_pending());
      break;
    case kLineFeed:        // LF
    case kCarriageReturn:  // CR
      MoveToNextLine();
      break;
    case kCursorHome:  // VT: home
      row_ = 1;
      column_ = 1;
      break;
    case kFormFeed:  // FF: the window blank, then home
      ClearWindow();
      row_ = 1;
      column_ = 1;
      break;
    case kCursorRight:  // FS
      MoveRight();
      break;
    case kCursorLeft:  // GS
      MoveLeft();
      break;
    case kCursorUp:  // RS
      MoveUp();
      break;
    case kCursorDown:  // US
      MoveDown();
      break;
    default:  // every other byte, NUL, BS and ESC included, is a glyph
      PutGlyph(byte);
      break;
  }
}

void ScreenModel::PutGlyph(unsigned char glyph) {
  if (wrap_pending()) MoveToNextLine();
  cells_[Index(row_, column_)] = glyph;
  changes_.push_back({ScreenChange::Kind::kPut, row_, column_, glyph});
  ++column_;
}

void ScreenModel::MoveToNextLine() {
  column_ = 1;
  if (row_ < window_bottom()) {
    ++row_;
    return;
  }
  // The window's bottom row and the last row: the window scrolls, and the
  // cursor stands on (or goes back to) the window's bottom row.
  ScrollWindow();
  row_ = window_bottom();
}

void ScreenModel::ScrollWindow() {
  const auto row_begin = [this](std::int16_t row) {
    return cells() + Index(row, 1);
  };
  std::copy(row_begin(2), row_begin(rows_), row_begin(1));
  std::fill(row_begin(window_bottom()), row_begin(rows_), kBlank);
  changes_.push_back({ScreenChange::Kind::kScrollWindow});
}

void ScreenModel::NextTeletypeRow() {
  if (row_ < rows_) {
    ++row_;
    return;
  }
  const auto row_begin = [this](std::int16_t row) {
    return cells() + Index(row, 1);
  };
  std::copy(row_begin(2), cells_end(), row_begin(1));
  std::fill(row_begin(rows_), cells_end(), kBlank);
  changes_.push_back({ScreenChange::Kind::kScrollScreen});
}

void ScreenModel::ClearWindow() {
  std::fill(cells(), cells() + Index(rows_, 1), kBlank);
  changes_.push_back({ScreenChange::Kind::kClearWindow});
}

void ScreenModel::MoveRight() {
  const std::int16_t column = visible_column();
  if (column < width_) {
    column_ = column + 1;
  } else if (row_ < window_bottom()) {
    ++row_;
    column_ = 1;
  } else {
    column_ = width_;  // the window's bottom row and the last row: it stays
  }
}

void ScreenModel::MoveLeft() {
  const std::int16_t column = visible_column();
  if (column > 1) {
    column_ = column - 1;
  } else if (row_ > 1) {
    --row_;
    column_ = width_;
  } else {
    column_ = 1;  // the window's top row: it stays
  }
}

void ScreenModel::MoveUp() {
  if (row_ == rows_) return;
  column_ = visible_column();
  if (row_ > 1) --row_;
}

void ScreenModel::MoveDown() {
  if (row_ == rows_) return;
  column_ = visible_column();
  if (row_ < window_bottom()) ++row_;
}

std::size_t ScreenModel::Index(std::int16_t row, std::int16_t column) const {
  return static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(width_) +
         static_cast<std::size_t>(column - 1);
}

}  // namespace zambrik
