#pragma once

// Room on the stack for a run, whatever the stack limit it was started
// with.

namespace zambrik {

/// Runs `body(argument)` with a stack of a run's needs at least: the
/// process's own where its limit gives that room or can be raised to, else
/// one made for it, with a guard page below. Where not even that can be had,
/// the run stops with a message on standard error before it has touched
/// anything, its status 255.
void RunWithRoomOnTheStack(void (*body)(void*), void* argument);

}  // namespace zambrik
