#pragma once

// The services of one run over one host: what the program's own routines use
// to reach the machine, and what the error stop ends a run through.

#include "errors/stop_run.h"
#include "platform/host.h"
#include "services/console_service.h"
#include "services/files.h"
#include "services/program_end.h"

namespace zambrik {

class RunServices final : public StopServices, public ProgramEnd {
 public:
  /// The services of a run on `host`; with standard output the console the
  /// screen is taken over here, or with `start` kLater at the console
  /// service's StartScreen.
  explicit RunServices(Host& host, ScreenStart start = ScreenStart::kNow)
      : host_(host), console_service_(host, *this, start), files_(host) {}

  Host& host() { return host_; }
  const Host& host() const { return host_; }
  ConsoleService& console_service() { return console_service_; }
  FileTable& files() { return files_; }

  // StopServices
  void WriteReport(std::string_view bytes) override {
    console_service_.WriteReport(bytes);
  }
  bool ConsoleIsInteractive() const override {
    return host_.InputIsConsole() && host_.OutputIsConsole();
  }
  void WaitForPromptKey() override { console_service_.WaitForPromptKey(); }

 protected:
  void CarryOutEndProcess(int status) override { host_.EndProcess(status); }
  // ProgramEnd: writes out and closes all open files, then ends the run
  // with status 0.
  void CarryOutEndProgram() override;

 private:
  Host& host_;
  ConsoleService console_service_;
  FileTable files_;
};

}  // namespace zambrik
