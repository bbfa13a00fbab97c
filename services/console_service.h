#pragma once

// The console services: printing with the fit rule and print zones, the
// cursor, the key poll and the timed wait; and for the error stop, the way
// DOS wrote characters and the key prompt's wait. The console is the run's
// screen and keyboard, or the redirected streams in their place. This is
// the service the program reaches it through; the host's terminal or
// console carries out what it decides.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/host.h"
#include "services/program_end.h"
#include "services/screen_model.h"
#include "services/text.h"

namespace zambrik {

/// Print zones are 14 columns wide, from column 1.
constexpr std::int16_t kZoneWidth = 14;

/// When the console service takes over the screen: as it is made, or when the run
/// calls StartScreen, once a stop can report a screen that cannot be had.
enum class ScreenStart { kNow, kLater };

class ConsoleService {
 public:
  /// The console service of a run on `host`, whose normal end is `end`'s.
  /// With standard output the terminal the screen is taken over here, at the
  /// start of the run, or with `start` kLater at StartScreen.
  ConsoleService(Host& host, ProgramEnd& end,
                 ScreenStart start = ScreenStart::kNow);

  /// With standard output the terminal: gets the screen's memory, then takes
  /// the screen over. Error 7 when the memory cannot be had, before anything
  /// is taken over.
  void StartScreen();

  /// Writes `text` at the cursor with no line end; a text longer than what is
  /// left of the line starts on a new line unless the cursor is in column 1.
  void PrintText(std::string_view text);

  /// PrintText, then a line end.
  void PrintLine(std::string_view text);

  /// Writes IntegerText(n) and a blank, then moves on to the next print zone,
  /// or to a new line when that zone and the next do not fit.
  void PrintIntegerZoned(std::int16_t n);

  /// The cursor's row, from 1; while a wrap is pending, the row the next
  /// character goes to.
  std::int16_t CursorRow() const;

  /// The cursor's column, from 1.
  std::int16_t CursorColumn() const;

  /// Moves the cursor to `row`, `column` (from 1); error 5 outside the screen.
  void SetCursor(std::int16_t row, std::int16_t column);

  /// One key, without waiting: the empty text when none is waiting, one
  /// character, or the character 0 and a scan code for an extended key. With
  /// standard input redirected, one character of it; the run ends (exit
  /// status 0, nothing written) when none is left.
  Text PollKey();

  /// Waits `seconds` (91 ticks for 5, 182 for 10), less when a key is
  /// pressed, which stays unread; no limit for 0, negative or 131072 and up.
  /// Not at all when the environment holds ZAMBRIK_WAIT=0 (EnvironmentValue):
  /// the run is a script's, with nobody to read the screen.
  void WaitSeconds(std::int32_t seconds);

  /// Writes `bytes` the way DOS wrote characters, one after another with no
  /// translation, as the error stop writes its report: on the screen from
  /// the cursor over the whole screen (ScreenModel::WriteTeletype), or to
  /// redirected output as they are, CR LF staying CR LF.
  void WriteReport(std::string_view bytes);

  /// The key prompt's wait: discards the keys typed ahead, then waits for
  /// one key and takes it, unechoed. Ends at once when no key can come.
  void WaitForPromptKey();

 private:
  /// The width the fit rule and the print zones count with.
  std::int16_t Width() const;
  /// The column the next byte goes to, past the width while a wrap is
  /// pending or a redirected line ran long.
  std::int32_t RawColumn() const;
  /// Prints without a line end, on the screen or to redirected output.
  void Put(std::string_view text);
  /// Ends the line, on the screen or in redirected output.
  void EndLine();
  /// Hands what the screen model changed to the host.
  void Draw();
  /// A key from the keyboard at the console, after the scan-code filter.
  Text PollConsoleKey();

  /// Writes the bytes of `text` to redirected output, counting the column.
  void Write(std::string_view text, std::string& out);
  /// Ends the line in redirected output: CR LF, and column 1.
  void EndLine(std::string& out);
  void Flush(std::string& out);

  Host& host_;
  ProgramEnd& end_;
  /// The screen, when standard output is the terminal.
  std::optional<ScreenModel> screen_;
  /// Key polls in a row that found nothing.
  int empty_polls_ = 0;
  std::int16_t row_ = 1;
  /// The counted column, from 1; past the width when a line ran long.
  std::int32_t column_ = 1;
};

}  // namespace zambrik
