#include "services/run_services.h"

namespace zambrik {

void RunServices::CarryOutEndProgram() {
  files_.CloseAll();
  host_.EndProcess(0);
}

}  // namespace zambrik
