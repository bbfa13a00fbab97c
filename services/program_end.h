#pragma once

// The normal end of a program, which the run's services carry out: what
// EndProgram does, and what the console service does when redirected input
// runs out.

#include <cstdlib>

namespace zambrik {

class ProgramEnd {
 public:
  /// Writes out and closes all open files, then ends the run with status 0.
  /// An implementation that came back would leave the caller past a point
  /// it takes as the end; the abort makes sure none does.
  [[noreturn]] void EndProgram() {
    CarryOutEndProgram();
    std::abort();
  }

 protected:
  ~ProgramEnd() = default;

  /// Carries out EndProgram; must not return.
  virtual void CarryOutEndProgram() = 0;
};

}  // namespace zambrik
