#pragma once

// Test support: one whole run of the program on the simulated machine.

#include "core/run.h"
#include "platform/simulated/machine.h"

namespace zambrik {

/// Runs the program on `machine` and gives its exit status (also kept in
/// machine.exit_status); -1 if the program came back without ending.
inline int RunOn(SimulatedMachine& machine) {
  try {
    RunProgram(machine);
  } catch (const ProgramExit& exit) {
    return exit.status;
  }
  return -1;
}

}  // namespace zambrik
