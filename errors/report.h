#pragma once

// The bytes the error stop writes, in code page 437.

#include <cstdint>
#include <string>

#include "errors/error_code.h"
#include "errors/error_stop.h"

namespace zambrik {

/// The report of a stop: CR LF, the message, the location (for codes below
/// 0x9800: ' in Zeile 450 von Modul ZAMBRIK  an Adresse SSSS:OOOO') and CR LF.
/// 6 at 0x1F:0x52A gives
/// "\r\nÜberlauf in Zeile 450 von Modul ZAMBRIK  an Adresse 001F:052A\r\n".
std::string ReportText(ErrorCode code, FailurePosition position);

/// The key prompt: CR LF and "Beliebige Taste zum Fortsetzen drücken".
std::string KeyPromptText();

/// Whether the stop of `code` asks for a key when the run is interactive: a
/// code other than 0 below the start-up class 0x9800.
bool StopAsksForKey(ErrorCode code);

/// The exit status after a stop: the error number, 255 for a code without
/// one.
int StopExitStatus(ErrorCode code);

/// The report of the base layer's stop n: CR LF, "Laufzeitfehler " and the
/// text of 0x9A00 + n with its own line ends; no position.
std::string BaseLayerReportText(std::uint8_t n);

}  // namespace zambrik
