#pragma once

// TEMPORARY: the Windows host on today's Host interface, whose texts are
// UTF-8 and whose file failures are errno values. It only adapts the Windows
// parts (WindowsConsole, WindowsFiles, windows_text) to that interface, so
// that zambrik.exe links and runs; the Windows host takes its place once the
// interface carries code page 437, PC keys and error numbers.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/windows_console.h"
#include "platform/windows_files.h"

namespace zambrik {

class WindowsStubHost final : public Host {
 public:
  /// Takes the command line and the environment of the process, asks once
  /// whether standard input and output are the console, and takes over the
  /// console's control events.
  WindowsStubHost();
  WindowsStubHost(const WindowsStubHost&) = delete;
  WindowsStubHost& operator=(const WindowsStubHost&) = delete;

  std::size_t ArgumentCount() const override { return arguments_.size(); }
  std::string_view Argument(std::size_t index) const override {
    return arguments_[index];
  }
  std::size_t EnvironmentCount() const override { return environment_.size(); }
  std::string_view EnvironmentAt(std::size_t index) const override {
    return environment_[index];
  }
  bool InputIsConsole() const override { return input_is_console_; }
  bool OutputIsConsole() const override { return output_is_console_; }
  ScreenGeometry StartScreen() override;
  void DrawScreen(const std::vector<ScreenChange>& changes,
                  ScreenPosition cursor) override;
  std::string ReadConsoleKey() override;
  void IdleForKey(int milliseconds) override {
    console_.AwaitInput(milliseconds);
  }
  void WriteOutput(std::string_view bytes) override;
  void WriteReport(std::string_view bytes) override;
  void AwaitKeyPress() override { console_.DiscardAndReadKey(); }
  int ReadInputByte() override;
  void WaitTicks(std::int64_t ticks) override;
  FileStatus BeginOutputFile(const std::string& path,
                             OutputFileId* id) override;
  FileStatus WriteOutputFile(OutputFileId id, std::string_view bytes) override;
  FileStatus CommitOutputFile(OutputFileId id) override;
  void AbandonOutputFile(OutputFileId id) override { files_.Abandon(id); }

 protected:
  void EndProcess(int status) override;

 private:
  void WriteBytes(std::string_view cp437);

  std::vector<std::string> arguments_;
  std::vector<std::string> environment_;
  void* input_;
  void* output_;
  bool input_is_console_;
  bool output_is_console_;
  bool output_closed_ = false;
  bool screen_started_ = false;
  ScreenPosition cursor_{};
  WindowsConsole console_;
  WindowsFiles files_;
};

}  // namespace zambrik
