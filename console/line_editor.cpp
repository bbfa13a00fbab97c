#include "console/line_editor.h"

#include <cstdint>

namespace zambrik {
namespace {

constexpr std::string_view kBackspace = "\x08";
constexpr std::string_view kEscape = "\x1B";
constexpr std::string_view kEnter = "\x0D";

/// What a Backspace blanks from the start position before redrawing.
constexpr std::size_t kRedrawWidth = 20;

}  // namespace

Text ReadInputLine(Console& console) {
  // A Backspace redraws the line from where it starts.
  const std::int16_t start_column = console.CursorColumn();
  const std::int16_t start_row = console.CursorRow();
  Text input_line;
  Text key_text;
  do {
    // The poll does not wait: often there is no key, the empty text.
    key_text = UpperCase(console.PollKey());
    // Every key but Backspace joins the line and is echoed.
    if (key_text != kBackspace) {
      input_line += key_text;
      console.PrintText(key_text);
    } else {
      // Backspace: the last character goes, blanks cover the line, and it is
      // shown again from its start.
      if (!input_line.empty()) input_line.pop_back();
      console.SetCursor(start_row, start_column);
      console.PrintLine(Text(kRedrawWidth, ' '));
      console.SetCursor(start_row, start_column);
      console.PrintText(input_line);
    }
    // Escape and Enter end it, once they have joined the line and been
    // echoed.
  } while (key_text != kEscape && key_text != kEnter);
  // Escape abandons the line; Enter alone leaves it empty; otherwise the
  // Enter at its end goes.
  if (key_text == kEscape) input_line.clear();
  if (input_line == kEnter) input_line.clear();
  if (input_line.size() > 1) input_line.pop_back();
  return input_line;
}

}  // namespace zambrik
