#include "platform/program_image.h"

// The start of the program image, placed by the ELF linker.
extern "C" const char __executable_start;

namespace zambrik {

std::uintptr_t ProgramImageStart() {
  return reinterpret_cast<std::uintptr_t>(&__executable_start);
}

}  // namespace zambrik
