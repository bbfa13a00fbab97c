#pragma once

#include "services/console_service.h"

namespace zambrik {

/// Reads one typed line, echoing each key and taking letters in upper case:
/// Enter ends it, Escape abandons it (the empty text), Backspace removes the
/// last character and redraws the line from where it started. Every other
/// key, extended keys and control characters included, joins the line.
Text ReadInputLine(ConsoleService& console);

}  // namespace zambrik
