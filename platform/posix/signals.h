#pragma once

// The signals of a real run. Those that end a process by default give the
// terminal back, drop the unfinished LogFile and end the run with 128 + the
// signal's number; a fault's signal gives the terminal back and then ends
// the process as it would have; a stop gives the terminal back while the run
// is stopped, and the continue takes it again in the foreground. A signal
// the run was started with ignored stays ignored (nohup, trap '' INT).
//
// The handlers know the run's state only through what is noted here: the
// files and the terminal to give back, and where the screen stands.

#include "platform/posix/files.h"
#include "platform/posix/terminal.h"
#include "platform/screen_change.h"

namespace zambrik {

/// Takes over the signals that end or stop a run, for a run whose unfinished
/// files are `files` and whose keyboard is `terminal`; the other end signals
/// follow once there is something to give back (TakeOverEndSignals).
void TakeOverRunSignals(PosixFiles* files, PosixTerminal* terminal);

/// Takes over the other signals that end a process, once the run has
/// something to give back at its end: the terminal's raw mode or modes, or a
/// fresh file with a name. Safe in a signal handler.
void TakeOverEndSignals();

/// Whether the run is in the foreground of the terminal its screen is on:
/// the terminal is its own, and its process group is the terminal's
/// foreground group. Async-signal-safe.
bool ScreenInForeground();

/// Notes that the screen is in use, its window's scroll region ending at
/// `region_bottom` and the model's cursor at `cursor`.
void NoteScreen(int region_bottom, ScreenPosition cursor);
/// Notes that the terminal has the run's modes now: no autowrap, the
/// window's scroll region.
void NoteModesTaken();
/// Notes that the screen is a terminal other than the run's controlling
/// terminal (another session's): the run is never in its foreground.
void NoteScreenElsewhere();
/// Whether the terminal has the run's modes now. Never in the background.
bool ModesTaken();

/// Gives the terminal its full scroll region and autowrap back and puts the
/// cursor where the model has it, when the run took them; or, with
/// `resume`, takes them again, in the foreground only: a run in the
/// background leaves the terminal's state to its owner. Async-signal-safe:
/// a fixed buffer, write(2) only.
void WriteScreenState(bool resume);

/// At the end of the run, with every signal held: the handlers have nothing
/// left to give back.
void ForgetRunForSignals();

}  // namespace zambrik
