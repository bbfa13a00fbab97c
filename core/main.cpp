// The zambrik program on a POSIX host.

#include "core/run.h"
#include "platform/posix/host.h"

extern char** environ;  // the process environment, as POSIX defines it

int main(int argc, char** argv) {
  zambrik::PosixHost host(argc, argv, environ);
  zambrik::RunProgram(host);
}
