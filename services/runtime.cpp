/*
 * Ends a run with status 0, closing its files before the host exit.
 */
#include "services/runtime.h"

namespace zambrik {

void Runtime::EndProgram() {
  files_.CloseAll();
  host_.Exit(0);
}

}  // namespace zambrik
