#pragma once

// The services of one run over one host: what the program's own routines use
// to reach the machine.

#include "platform/host.h"
#include "services/console.h"
#include "services/files.h"

namespace zambrik {

class RunServices {
 public:
  explicit RunServices(Host& host)
      : host_(host), console_(host), files_(host) {}

  Host& host() { return host_; }
  const Host& host() const { return host_; }
  Console& console() { return console_; }
  FileTable& files() { return files_; }

  /// Writes out and closes all open files and ends the run with exit status
  /// 0.
  [[noreturn]] void EndProgram();

 private:
  Host& host_;
  Console console_;
  FileTable files_;
};

}  // namespace zambrik
