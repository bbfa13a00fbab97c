#pragma once

// The end of the process, which the host carries out and the error stop's
// services pass on to it: one entry that cannot come back, over a hook that
// each implementation fills in.

#include <cstdlib>

namespace zambrik {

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
