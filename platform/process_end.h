#pragma once

// The end of the process, which the host carries out and the error stop's
// services pass on to it: one entry that cannot come back, over a hook that
// each implementation fills in; and the statuses of a run ended from outside.

#include <cstdlib>

namespace zambrik {

/// The exit statuses of a run ended from outside, the same on every host: a
/// POSIX shell's for a process that a signal ended, 128 + the signal's
/// number (SIGINT 2, SIGHUP 1, SIGTERM 15), which Windows gives for the
/// console's matching events (Ctrl+C from another program, the console's
/// close, the end of the session).
constexpr int kInterruptedStatus = 128 + 2;
constexpr int kHungUpStatus = 128 + 1;
constexpr int kTerminatedStatus = 128 + 15;

/// What can end the process: a host, or the services a stop ends through.
class ProcessEnd {
 public:
  /// Ends the process with `status`, giving back what the run took over.
  /// An implementation that came back would leave the caller past a point
  /// it takes as the end; the abort makes sure none does.
  [[noreturn]] void EndProcess(int status) {
    CarryOutEndProcess(status);
    std::abort();
  }

 protected:
  ~ProcessEnd() = default;

  /// Carries out EndProcess; must not return.
  virtual void CarryOutEndProcess(int status) = 0;
};

}  // namespace zambrik
