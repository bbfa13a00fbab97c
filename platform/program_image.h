#pragma once

// Where the program's image lies in memory: the base from which the failure
// position of an error stop measures a code address, so that the position
// stays the same from run to run of one build.

#include <cstdint>

namespace zambrik {

/// The address of the first byte of the program image.
std::uintptr_t ProgramImageStart();

}  // namespace zambrik
