// The zambrik program on a Windows host.

#include "core/run.h"
#include "platform/windows_stub_host.h"

int main() {
  zambrik::WindowsStubHost host;
  return zambrik::RunProgram(host);
}
