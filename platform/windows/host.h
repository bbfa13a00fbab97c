#pragma once

// The host of a run on Windows: the console (screen buffer and key
// records), standard input and output, the monotonic clock, the command
// line and environment of the process, and the file system. Texts are
// UTF-16 on the system's side and code page 437 on the program's; bytes to
// redirected standard output and to files are code page 437 as they are,
// as DOS wrote them, since Windows consoles and batch files read the OEM
// code page.

#include <string>
#include <string_view>
#include <vector>

#include "platform/host.h"
#include "platform/windows/console.h"
#include "platform/windows/files.h"

namespace zambrik {

class WindowsHost final : public Host {
 public:
  /// Takes the command line and the environment of the process, asks once
  /// whether standard input and output are the console, and takes over the
  /// console's control events.
  WindowsHost();
  WindowsHost(const WindowsHost&) = delete;
  WindowsHost& operator=(const WindowsHost&) = delete;

  /// The command line after the program's name, as typed.
  std::string CommandTail() const override { return command_tail_; }
  /// The process environment with the entry named CMDLINE first: the
  /// user's, or else the host's own, with the program's name as typed where
  /// PowerShell wrote the path it found (ProgramEnvironment,
  /// CommandLineAsTyped).
  std::size_t EnvironmentCount() const override { return environment_.size(); }
  std::string EnvironmentAt(std::size_t index) const override {
    return environment_[index];
  }
  /// The entries are held in code page 437 already: searched in place.
  std::size_t FindEnvironmentEntry(std::string_view word,
                                   std::size_t from) const override {
    for (std::size_t i = from; i < environment_.size(); ++i) {
      if (environment_[i].find(word) != std::string::npos) return i;
    }
    return environment_.size();
  }
  bool InputIsConsole() const override { return input_is_console_; }
  bool OutputIsConsole() const override { return output_is_console_; }
  ScreenGeometry ScreenSize() override { return console_.ScreenSize(output_); }
  ScreenGeometry StartScreen() override {
    return console_.StartScreen(output_);
  }
  void DrawScreen(const std::vector<ScreenChange>& changes,
                  ScreenPosition cursor) override {
    console_.Draw(changes, cursor);
  }
  void WriteOutput(std::string_view bytes) override;
  int ReadInputByte() override;
  bool ReadKey(PcKey* key) override { return console_.ReadKey(key); }
  void WaitBrieflyForKey() override;
  bool WaitForKey() override { return console_.WaitForKey(); }
  void WaitForNewKey(MonotonicTime deadline) override {
    console_.WaitForNewKey(deadline);
  }
  void DiscardKeys() override { console_.DiscardKeys(); }
  MonotonicTime Now() override { return MonotonicNanoseconds(); }
  FileError BeginOutputFile(std::string_view name, OutputFileId* id) override;
  FileError WriteOutputFile(OutputFileId id, std::string_view bytes) override {
    return files_.Write(id, bytes);
  }
  FileError CommitOutputFile(OutputFileId id) override {
    return files_.Commit(id);
  }
  void AbandonOutputFile(OutputFileId id) override { files_.Abandon(id); }

 protected:
  void CarryOutEndProcess(int status) override;

 private:
  std::string command_tail_;
  std::vector<std::string> environment_;
  void* input_;
  void* output_;
  bool input_is_console_;
  bool output_is_console_;
  bool output_closed_ = false;
  WindowsConsole console_;
  WindowsFiles files_;
};

}  // namespace zambrik
