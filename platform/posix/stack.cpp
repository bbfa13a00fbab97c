#include "platform/posix/stack.h"

#include <sys/mman.h>
#include <sys/resource.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstddef>

namespace zambrik {
namespace {

/// What a run needs, with room to spare: its deepest calls take some tens
/// of kilobytes.
constexpr rlim_t kRunStackBytes = 1024 * 1024;

void (*run_body)(void*) = nullptr;
void* run_argument = nullptr;

void RunBody() { run_body(run_argument); }

}  // namespace

void RunWithRoomOnTheStack(void (*body)(void*), void* argument) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_STACK, &limit) != 0 ||
      limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= kRunStackBytes) {
    body(argument);
    return;
  }
  // The main stack grows up to the limit as it is when it grows: a soft
  // limit below the hard one is raised.
  if (limit.rlim_max == RLIM_INFINITY || limit.rlim_max >= kRunStackBytes) {
    limit.rlim_cur = kRunStackBytes;
    if (::setrlimit(RLIMIT_STACK, &limit) == 0) {
      body(argument);
      return;
    }
  }
  const long page = ::sysconf(_SC_PAGESIZE);
  const std::size_t guard = page > 0 ? static_cast<std::size_t>(page) : 4096;
  void* stack = ::mmap(nullptr, kRunStackBytes + guard, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ucontext_t caller{};
  ucontext_t run{};
  if (stack == MAP_FAILED || ::mprotect(stack, guard, PROT_NONE) != 0 ||
      ::getcontext(&run) != 0) {
    static constexpr char kMessage[] =
        "zambrik: the stack limit leaves no room for a run\n";
    ssize_t ignored = ::write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
    (void)ignored;
    ::_exit(255);
  }
  run_body = body;
  run_argument = argument;
  run.uc_stack.ss_sp = static_cast<char*>(stack) + guard;
  run.uc_stack.ss_size = kRunStackBytes;
  run.uc_link = &caller;
  ::makecontext(&run, &RunBody, 0);
  ::swapcontext(&caller, &run);
}

}  // namespace zambrik
