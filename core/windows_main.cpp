// The zambrik program on a Windows host.

#include "core/run.h"
#include "platform/windows/host.h"

int main() {
  zambrik::WindowsHost host;
  zambrik::RunProgram(host);
}
