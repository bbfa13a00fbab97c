// The program never throws: every failure ends the run through the error
// stop. The C++ run-time would still reserve an emergency pool for
// exceptions (72 KiB of heap, taken at start-up, more than a whole run
// needs). These entry points take the run-time's place in the program's
// binary, so the pool is never linked in. Should the run-time ever try to
// throw (it does so only when storage runs out), the run stops with
// "Speicherkapazität reicht nicht aus".

#include <cstddef>

#include "errors/error_stop.h"

extern "C" {

void* __cxa_allocate_exception(std::size_t) noexcept {
  zambrik::ErrorStop(zambrik::ErrorCode::kOutOfMemory,
                     zambrik::FailurePlace::kExceptionStorage);
}

void __cxa_free_exception(void*) noexcept {}

void* __cxa_allocate_dependent_exception() noexcept {
  zambrik::ErrorStop(zambrik::ErrorCode::kOutOfMemory,
                     zambrik::FailurePlace::kDependentExceptionStorage);
}

void __cxa_free_dependent_exception(void*) noexcept {}

}  // extern "C"
