// A program of the host that runs the cross-built zambrik under qemu-user,
// passing on the argv[0] it was started with and its arguments: the
// end-to-end tests start it in the binary's place, by its path or from a
// shell, since the host's kernel cannot start the target's binary itself.
// Its process is qemu's, so the tests' signals reach the program.

#include <unistd.h>

#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
  // zambrik is linked statically: it needs no loader and no libraries.
  std::vector<const char*> arguments = {ZAMBRIK_QEMU};
  if (argc > 0) {
    arguments.push_back("-0");
    arguments.push_back(argv[0]);
  }
  arguments.push_back(ZAMBRIK_TARGET_BINARY);
  for (int i = 1; i < argc; ++i) arguments.push_back(argv[i]);
  arguments.push_back(nullptr);
  ::execv(ZAMBRIK_QEMU, const_cast<char* const*>(arguments.data()));
  std::perror(ZAMBRIK_QEMU);
  return 127;
}
