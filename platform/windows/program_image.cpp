#include "platform/program_image.h"

// The start of the program image, placed by the PE linker.
extern "C" const char __ImageBase;

namespace zambrik {

std::uintptr_t ProgramImageStart() {
  return reinterpret_cast<std::uintptr_t>(&__ImageBase);
}

}  // namespace zambrik
