#pragma once

// The services of one run over one host: what the program's own routines use
// to reach the machine, and what the error stop ends a run through.

#include "errors/stop_run.h"
#include "platform/host.h"
#include "services/console.h"
#include "services/files.h"

namespace zambrik {

class RunServices final : public StopServices {
 public:
  /// The services of a run on `host`; with standard output the console the
  /// screen is taken over here, or with `start` kLater at the console's
  /// StartScreen.
  explicit RunServices(Host& host, ScreenStart start = ScreenStart::kNow)
      : host_(host), console_(host, start), files_(host) {}

  Host& host() { return host_; }
  const Host& host() const { return host_; }
  Console& console() { return console_; }
  FileTable& files() { return files_; }

  /// Writes out and closes all open files, then ends the run with status 0.
  [[noreturn]] void EndProgram();

  // StopServices
  void WriteReport(std::string_view bytes) override {
    console_.WriteReport(bytes);
  }
  bool ConsoleIsInteractive() const override {
    return host_.InputIsConsole() && host_.OutputIsConsole();
  }
  void AwaitKeyPress() override { console_.AwaitKeyPress(); }

 protected:
  void EndProcess(int status) override { host_.Exit(status); }

 private:
  Host& host_;
  Console console_;
  FileTable files_;
};

}  // namespace zambrik
