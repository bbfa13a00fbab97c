#pragma once

// The host of a real run: standard input and output, the terminal, the
// monotonic clock, the process environment and the file system of a POSIX
// system. Texts are UTF-8 on this side and code page 437 on the program's.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/host.h"
#include "platform/posix/command_line.h"
#include "platform/posix/files.h"
#include "platform/posix/terminal.h"
#include "platform/posix/terminal_renderer.h"

namespace zambrik {

class PosixHost final : public Host {
 public:
  /// Takes the program's arguments and environment as the process got them,
  /// asks once whether standard input and output are terminals, and takes
  /// over the signals that end or stop a run.
  PosixHost(int argc, char** argv, char** envp);
  PosixHost(const PosixHost&) = delete;
  PosixHost& operator=(const PosixHost&) = delete;

  std::string CommandTail() const override {
    return CommandTailOfArguments(argument_count_, arguments_);
  }
  /// The process environment with the entry named CMDLINE first: the
  /// user's, or else the host's own (CmdlineEntryOfArguments); the other
  /// entries follow in their order.
  std::size_t EnvironmentCount() const override {
    return environment_count_ + (UserCmdline() < environment_count_ ? 0 : 1);
  }
  std::string EnvironmentAt(std::size_t index) const override;
  /// Searches the entries' UTF-8 as the process got them.
  std::size_t FindEnvironmentEntry(std::string_view word,
                                   std::size_t from) const override;
  bool InputIsConsole() const override { return input_is_console_; }
  bool OutputIsConsole() const override { return output_is_console_; }
  ScreenGeometry ScreenSize() override;
  ScreenGeometry StartScreen() override;
  void DrawScreen(const std::vector<ScreenChange>& changes,
                  ScreenPosition cursor) override;
  void WriteOutput(std::string_view bytes) override;
  int ReadInputByte() override;
  bool ReadKey(PcKey* key) override { return terminal_.ReadKey(key); }
  void WaitBrieflyForKey() override;
  bool WaitForKey() override { return terminal_.WaitForKey(); }
  void WaitForNewKey(MonotonicTime deadline) override;
  void DiscardKeys() override { terminal_.DiscardKeys(); }
  MonotonicTime Now() override { return MonotonicNanoseconds(); }
  FileError BeginOutputFile(std::string_view name, OutputFileId* id) override;
  FileError WriteOutputFile(OutputFileId id, std::string_view bytes) override;
  FileError CommitOutputFile(OutputFileId id) override {
    return FileErrorOf(files_.Commit(id));
  }
  void AbandonOutputFile(OutputFileId id) override { files_.Abandon(id); }

 protected:
  void CarryOutEndProcess(int status) override;

 private:
  /// Writes UTF-8 bytes to standard output, until it turns out closed.
  void WriteStandardOutput(std::string_view bytes);

  /// The index among the process's entries of the first one named
  /// CMDLINE, environment_count_ when none is; looked for when first asked.
  std::size_t UserCmdline() const;
  /// The entry the program sees first, as the process got it (UTF-8).
  const char* FirstEntry() const;
  /// The index among the process's entries of the program's entry `index`
  /// (from 1), and back.
  std::size_t ProcessIndex(std::size_t index) const {
    return index - 1 + (index - 1 >= UserCmdline() ? 1 : 0);
  }
  std::size_t ProgramIndex(std::size_t process_index) const {
    return process_index + (process_index < UserCmdline() ? 1 : 0);
  }
  /// The first entry of the process from `from` on that holds `word`, or
  /// environment_count_. The last answer is kept: the program asks for the
  /// CMDLINE entry more than once, and the host asks the same.
  std::size_t FindProcessEntry(std::string_view word, std::size_t from) const;

  int argc_;
  char** argv_;
  std::size_t argument_count_;
  char** arguments_;
  std::size_t environment_count_ = 0;
  char** environment_;
  mutable bool cmdline_decided_ = false;
  mutable std::size_t user_cmdline_ = 0;
  /// The host's own CMDLINE entry, made when the process has none.
  mutable std::string added_cmdline_;
  mutable bool searched_ = false;
  mutable std::string last_word_;
  mutable std::size_t last_from_ = 0;
  mutable std::size_t last_found_ = 0;
  bool input_is_console_;
  bool output_is_console_;
  bool output_closed_ = false;
  /// Bytes of redirected standard input read but not given yet: the rest of
  /// a UTF-8 sequence that broke off.
  std::string pending_input_;
  TerminalRenderer renderer_{kTextModeRows, kTextModeWidth};
  /// Once the new log is in place, the run ends with 0 whatever comes.
  PosixFiles files_{std::string(), PosixFiles::AfterCommit::kHoldSignals};
  PosixTerminal terminal_;
};

}  // namespace zambrik
