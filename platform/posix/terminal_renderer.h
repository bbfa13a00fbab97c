#pragma once

// Turns the screen model's changes into the ECMA-48 sequences that every
// current terminal understands, gathered into one buffer per update; and the
// sequences that take the terminal for the screen and give it back, built
// without allocating so that a signal handler can write them.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/screen_change.h"

namespace zambrik {

/// A short terminal sequence built in place, with no allocation.
class FixedSequence {
 public:
  void Append(std::string_view text);
  /// Appends `value` (0 or more) in decimal.
  void AppendNumber(int value);
  /// Appends the cursor move to `position` (CUP).
  void AppendCursorTo(ScreenPosition position);

  const char* data() const { return bytes_; }
  std::size_t size() const { return size_; }

 private:
  char bytes_[64];
  std::size_t size_ = 0;
};

/// What takes the terminal for the screen: no autowrap, since the model
/// wraps, and the scroll region rows 1 to `region_bottom`, the text window's
/// (the region's setting homes the cursor).
FixedSequence TakeTerminal(std::int16_t region_bottom);

/// What gives the terminal back: the whole screen scrolls again, autowrap on.
FixedSequence GiveBackTerminal();

class TerminalRenderer {
 public:
  /// A screen of `rows` x `width` cells whose text window is rows 1 to
  /// rows - 1, its scroll region set by Begin.
  TerminalRenderer(std::int16_t rows, std::int16_t width)
      : rows_(rows), width_(width), region_bottom_(WindowBottom()) {}

  /// What the run sets up at its start: TakeTerminal for the text window.
  std::string Begin() const;

  /// The sequences that carry out `changes` and leave the cursor at
  /// `cursor`. A scroll of the window sets the window's scroll region, a
  /// scroll of the whole screen gives the whole screen back, each first when
  /// the region is the other one.
  std::string Render(const std::vector<ScreenChange>& changes,
                     ScreenPosition cursor);

  /// The bottom row of the scroll region the terminal has now.
  std::int16_t region_bottom() const { return region_bottom_; }

  /// Whether the terminal has the modes Begin sets. Without them (a run in
  /// the background leaves the terminal's own) nothing changes a mode: the
  /// window scrolls with the whole screen, and the cursor is placed anew
  /// after the last column, where autowrap would carry it on.
  void UseModes(bool modes) { modes_ = modes; }

 private:
  std::int16_t WindowBottom() const {
    return static_cast<std::int16_t>(rows_ > 1 ? rows_ - 1 : 1);
  }
  void MoveTo(std::string& out, std::int16_t row, std::int16_t column);
  /// Makes rows 1 to `bottom` the scroll region, unless they are already.
  void SetRegion(std::string& out, std::int16_t bottom);

  std::int16_t rows_;
  std::int16_t width_;
  std::int16_t region_bottom_;
  /// Where the terminal's cursor stands after the last output; row 0 when
  /// not known.
  ScreenPosition at_{0, 0};
  bool modes_ = true;
};

}  // namespace zambrik
