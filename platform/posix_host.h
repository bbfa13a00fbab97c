#pragma once

// The host of a real run: standard input and output, the terminal, the
// monotonic clock, the process environment and the file system of a POSIX
// system.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/host.h"
#include "platform/posix_files.h"
#include "platform/terminal.h"
#include "platform/terminal_renderer.h"

namespace zambrik {

class PosixHost final : public Host {
 public:
  /// Takes the program's arguments and environment as the process got them,
  /// asks once whether standard input and output are terminals, and takes
  /// over the signals that end or stop a run.
  PosixHost(int argc, char** argv, char** envp);
  PosixHost(const PosixHost&) = delete;
  PosixHost& operator=(const PosixHost&) = delete;

  std::size_t ArgumentCount() const override { return argument_count_; }
  std::string_view Argument(std::size_t index) const override {
    return arguments_[index];
  }
  /// The process environment, and behind it the CMDLINE entry the host adds
  /// when none holds CMDLINE (see CmdlineEntryToAdd).
  std::size_t EnvironmentCount() const override {
    return environment_count_ + (added_cmdline_.has_value() ? 1 : 0);
  }
  std::string_view EnvironmentAt(std::size_t index) const override {
    if (index < environment_count_) return environment_[index];
    return *added_cmdline_;
  }
  bool InputIsConsole() const override { return input_is_console_; }
  bool OutputIsConsole() const override { return output_is_console_; }
  ScreenGeometry StartScreen() override;
  void DrawScreen(const std::vector<ScreenChange>& changes,
                  ScreenPosition cursor) override;
  std::string ReadConsoleKey() override { return terminal_.ReadKey(); }
  void IdleForKey(int milliseconds) override {
    terminal_.AwaitInput(milliseconds);
  }
  void WriteOutput(std::string_view bytes) override;
  void WriteReport(std::string_view bytes) override;
  void AwaitKeyPress() override { terminal_.DiscardAndReadKey(); }
  int ReadInputByte() override;
  void WaitTicks(std::int64_t ticks) override;
  FileStatus BeginOutputFile(const std::string& path,
                             OutputFileId* id) override {
    return files_.Begin(path, id);
  }
  FileStatus WriteOutputFile(OutputFileId id, std::string_view bytes) override {
    return files_.Write(id, bytes);
  }
  FileStatus CommitOutputFile(OutputFileId id) override {
    return files_.Commit(id);
  }
  void AbandonOutputFile(OutputFileId id) override { files_.Abandon(id); }

 protected:
  void EndProcess(int status) override;

 private:
  std::size_t argument_count_;
  char** arguments_;
  std::size_t environment_count_ = 0;
  char** environment_;
  std::optional<std::string> added_cmdline_;
  bool input_is_console_;
  bool output_is_console_;
  bool output_closed_ = false;
  ScreenGeometry geometry_;
  TerminalRenderer renderer_{25, 80};
  PosixFiles files_;
  Terminal terminal_;
};

}  // namespace zambrik
