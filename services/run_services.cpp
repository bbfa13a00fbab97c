#include "services/run_services.h"

namespace zambrik {

void RunServices::EndProgram() {
  files_.CloseAll();
  host_.Exit(0);
}

}  // namespace zambrik
