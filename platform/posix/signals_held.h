#pragma once

// Every signal that can be held, held back for as long as a SignalsHeld
// lives: the steps in between (a change of the terminal's settings, a fresh
// file named and put in place) are never seen half made by a handler.

#include <signal.h>

namespace zambrik {

/// Holds back every signal that can be held, from construction until
/// destruction, and then puts the previous mask back.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t all;
    ::sigfillset(&all);
    ::sigprocmask(SIG_BLOCK, &all, &previous_);
  }
  ~SignalsHeld() {
    if (!kept_) ::sigprocmask(SIG_SETMASK, &previous_, nullptr);
  }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

  /// Leaves every signal held after destruction too, for the rest of the
  /// process's life.
  void KeepHeld() { kept_ = true; }

 private:
  sigset_t previous_;
  bool kept_ = false;
};

}  // namespace zambrik
