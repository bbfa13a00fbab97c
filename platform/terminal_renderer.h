#pragma once

// Turns the screen model's changes into the ECMA-48 sequences that every
// current terminal understands, gathered into one buffer per update.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/screen_change.h"

namespace zambrik {

class TerminalRenderer {
 public:
  /// A screen of `rows` x `width` cells whose text window is rows 1 to
  /// rows - 1.
  TerminalRenderer(std::int16_t rows, std::int16_t width)
      : rows_(rows), width_(width) {}

  /// What the run sets up at its start: the window's scroll region and no
  /// autowrap, since the model wraps.
  std::string Begin() const;

  /// The sequences that carry out `changes` and leave the cursor at
  /// `cursor`.
  std::string Render(const std::vector<ScreenChange>& changes,
                     ScreenPosition cursor);

  /// What gives the terminal back: the full scroll region and autowrap, the
  /// cursor at `cursor`.
  std::string End(ScreenPosition cursor) const;

 private:
  void MoveTo(std::string& out, std::int16_t row, std::int16_t column);

  std::int16_t rows_;
  std::int16_t width_;
  /// Where the terminal's cursor stands after the last output; row 0 when
  /// not known.
  ScreenPosition at_{0, 0};
};

/// The sequence that moves the cursor to `position` (CUP).
std::string CursorTo(ScreenPosition position);

}  // namespace zambrik
