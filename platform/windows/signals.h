#pragma once

// The console's control events, Windows' counterpart of the signals that
// end a run. Ctrl+Break is discarded, as the key poll discards it. Ctrl+C
// sent by another program, the console's close, the end of the session and
// the system's shutdown end the run at once: the console gets its modes
// back, the unfinished log file is dropped and the old one stays as it was,
// and the status is the POSIX host's for the matching signal (SIGINT,
// SIGHUP, SIGTERM).
//
// The handler knows the run only through what is noted here: the files and
// the console to give back.

#include "platform/windows/console.h"
#include "platform/windows/files.h"

namespace zambrik {

/// Takes over the console's control events, for a run whose unfinished
/// files are `files` and whose keyboard and screen are `console`.
void TakeOverControlEvents(WindowsFiles* files, WindowsConsole* console);

/// Gives the control events back to the system, at the end of the run.
void GiveBackControlEvents();

/// Once the run has given back what it took: the handler has nothing left
/// to give back.
void ForgetRunForControlEvents();

}  // namespace zambrik
