#include "services/screen_model.h"

#include <algorithm>
#include <new>

#include "platform/control_codes.h"

namespace zambrik {
namespace {

constexpr unsigned char kBlank = 0x20;

/// A window of one row and a last row below it.
constexpr std::int16_t kFewestRows = 2;

/// Blanks between two written cells of a row that one run of cells holds,
/// rather than two.
constexpr int kJoinedBlanks = 64;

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
      // A screen that cannot be had is the caller's to report, not a
      // failure inside the model.
      window_(new (std::nothrow) Row[static_cast<std::size_t>(rows_ - 1)]) {
  PlaceStartCursor(row, column);
}

ScreenModel::Row& ScreenModel::Live(std::int16_t row) {
  if (row == rows_) return last_row_;
  Row& live = window_[(window_top_ + row - 1) % (rows_ - 1)];
  if (live.clearing != window_clearing_) {
    live.runs.clear();
    live.clearing = window_clearing_;
  }
  return live;
}

const std::vector<ScreenModel::Run>* ScreenModel::RunsOf(
    std::int16_t row) const {
  if (row == rows_) return &last_row_.runs;
  const Row& seen = window_[(window_top_ + row - 1) % (rows_ - 1)];
  return seen.clearing == window_clearing_ ? &seen.runs : nullptr;
}

void ScreenModel::Put(std::int16_t row, std::int16_t column,
                      unsigned char byte) {
  std::vector<Run>& runs = Live(row).runs;
  const int at = column;
  const auto end_of = [](const Run& run) {
    return run.start + static_cast<int>(run.bytes.size());
  };
  // The first run that ends no more than a few blanks before the cell.
  std::size_t i = 0;
  while (i < runs.size() && end_of(runs[i]) + kJoinedBlanks <= at) ++i;
  if (i == runs.size() || at + kJoinedBlanks < runs[i].start) {
    runs.insert(runs.begin() + static_cast<std::ptrdiff_t>(i),
                Run{column, std::string(1, static_cast<char>(byte))});
    return;
  }
  Run& run = runs[i];
  if (at < run.start) {
    run.bytes.insert(0, static_cast<std::size_t>(run.start - at),
                     static_cast<char>(kBlank));
    run.start = column;
  } else if (at >= end_of(run)) {
    run.bytes.append(static_cast<std::size_t>(at - end_of(run) + 1),
                     static_cast<char>(kBlank));
  }
  run.bytes[static_cast<std::size_t>(at - run.start)] = static_cast<char>(byte);
  // Grown up to the next run, it takes that one in.
  while (i + 1 < runs.size() &&
         runs[i + 1].start < end_of(run) + kJoinedBlanks) {
    Run& next = runs[i + 1];
    run.bytes.append(static_cast<std::size_t>(next.start - end_of(run)),
                     static_cast<char>(kBlank));
    run.bytes += next.bytes;
    runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(i + 1));
  }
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
        Put(row_, column_, byte);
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
  if (const std::vector<Run>* runs = RunsOf(row)) {
    for (const Run& run : *runs) {
      const int offset = column - run.start;
      if (offset >= 0 && offset < static_cast<int>(run.bytes.size())) {
        return static_cast<unsigned char>(run.bytes[offset]);
      }
    }
  }
  return kBlank;
}

std::string ScreenModel::RowText(std::int16_t row) const {
  if (row < 1 || row > rows_) return {};
  std::string text(static_cast<std::size_t>(width_), static_cast<char>(kBlank));
  if (const std::vector<Run>* runs = RunsOf(row)) {
    for (const Run& run : *runs) {
      text.replace(static_cast<std::size_t>(run.start - 1), run.bytes.size(),
                   run.bytes);
    }
  }
  return text;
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
  Put(row_, column_, glyph);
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
  // Row 1 goes, and its storage comes back blank as the window's bottom.
  Row& top = Live(1);
  top.runs.clear();
  window_top_ = static_cast<std::int16_t>((window_top_ + 1) % (rows_ - 1));
  changes_.push_back({ScreenChange::Kind::kScrollWindow});
}

void ScreenModel::NextTeletypeRow() {
  if (row_ < rows_) {
    ++row_;
    return;
  }
  // Row 1 goes, the last row moves up into the window's bottom, and the
  // last row comes back blank.
  Row& top = Live(1);
  window_top_ = static_cast<std::int16_t>((window_top_ + 1) % (rows_ - 1));
  top.runs = std::move(last_row_.runs);
  last_row_.runs.clear();
  changes_.push_back({ScreenChange::Kind::kScrollScreen});
}

void ScreenModel::ClearWindow() {
  // Each row of the window is blank from now until it is written again.
  ++window_clearing_;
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

}  // namespace zambrik
