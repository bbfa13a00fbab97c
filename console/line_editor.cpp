#include "console/line_editor.h"

#include <cstdint>

#include "platform/control_codes.h"

namespace zambrik {
namespace {

// The one-character key texts of the three keys the editor knows; a
// comparison is of whole texts, so no extended key equals them.
constexpr std::string_view kBackspaceKey(&kBackspace, 1);
constexpr std::string_view kEscapeKey(&kEscape, 1);
constexpr std::string_view kEnterKey(&kCarriageReturn, 1);

/// What a Backspace blanks from the start position before redrawing.
constexpr std::size_t kRedrawWidth = 20;

}  // namespace

Text ReadInputLine(ConsoleService& console) {
  // A Backspace redraws the line from where it starts.
  const std::int16_t start_column = console.CursorColumn();
  const std::int16_t start_row = console.CursorRow();
  Text input_line;
  Text key_text;
  do {
    // The poll does not wait: often there is no key, the empty text.
    key_text = UpperCase(console.PollKey());
    // Extended keys and control characters join the line too; their echo
    // goes through the console's printing, so its control codes act.
    if (key_text != kBackspaceKey) {
      input_line += key_text;
      console.PrintText(key_text);
    } else {
      if (!input_line.empty()) input_line.pop_back();
      console.SetCursor(start_row, start_column);
      console.PrintLine(Text(kRedrawWidth, ' '));
      console.SetCursor(start_row, start_column);
      console.PrintText(input_line);
    }
    // Escape and Enter end it, once they have joined the line and been
    // echoed.
  } while (key_text != kEscapeKey && key_text != kEnterKey);
  // The key that ended the line is in it: Escape takes the whole line with
  // it, Enter only itself.
  if (key_text == kEscapeKey) input_line.clear();
  if (input_line == kEnterKey) input_line.clear();
  if (input_line.size() > 1) input_line.pop_back();
  return input_line;
}

}  // namespace zambrik
