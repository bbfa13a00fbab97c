// The zambrik program on a POSIX host.

#include "core/run.h"
#include "platform/posix/host.h"
#include "platform/posix/stack.h"

extern char** environ;  // the process environment, as POSIX defines it

namespace {

struct Arguments {
  int argc;
  char** argv;
};

void Run(void* arguments) {
  const Arguments& given = *static_cast<const Arguments*>(arguments);
  zambrik::PosixHost host(given.argc, given.argv, environ);
  zambrik::RunProgram(host);
}

}  // namespace

int main(int argc, char** argv) {
  Arguments arguments{argc, argv};
  zambrik::RunWithRoomOnTheStack(&Run, &arguments);
}
