#pragma once

// The simulated machine: the whole program runs in-process against it, with
// scripted input, an environment list, a tick clock that jumps instead of
// sleeping, a scratch directory for files, and the exit status captured.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/posix_files.h"

namespace zambrik {

/// Thrown when the program on the simulated machine ends; carries the exit
/// status to the test that ran it.
struct ProgramExit {
  int status;
};

/// The exit status a run on the simulated machine ends with when it waits for
/// a key and no scripted key is left to come.
constexpr int kNoMoreKeys = -2;

/// A key that reaches the keyboard at a given tick: the bytes a terminal
/// sends for it ("a", "\r", "\x1b[D" for Left).
struct ScriptedKey {
  std::int64_t tick;
  std::string bytes;
};

class SimulatedMachine final : public Host {
 public:
  /// A fresh machine with its own scratch directory, removed with it.
  SimulatedMachine();
  ~SimulatedMachine() override;
  SimulatedMachine(const SimulatedMachine&) = delete;
  SimulatedMachine& operator=(const SimulatedMachine&) = delete;

  // What the run is given.
  std::vector<std::string> arguments;
  std::vector<std::string> environment;
  bool input_is_console = false;
  bool output_is_console = false;
  /// Redirected standard input.
  std::string input;
  /// Keys that arrive at the keyboard during the run, in tick order.
  std::vector<ScriptedKey> keys;
  /// The screen, when standard output is the console: its size and where
  /// the cursor stands at the start.
  std::int16_t screen_rows = 25;
  std::int16_t screen_width = 80;
  ScreenPosition start_cursor{1, 1};
  /// Faults to meet: an errno for opening the output file, or for writing it
  /// out; a write that takes no bytes.
  int open_error = 0;
  int write_error = 0;
  bool short_write = false;

  // What the run did.
  /// Everything written to standard output, the report included (UTF-8).
  std::string output;
  /// The clock, in timer ticks since the start.
  std::int64_t ticks = 0;
  /// Each wait's asked tick count and how long it lasted.
  struct Wait {
    std::int64_t asked;
    std::int64_t lasted;
  };
  std::vector<Wait> waits;
  /// Key presses the program waited for in the key prompt.
  int key_prompts = 0;
  /// The screen's cells (code page 437 bytes, a row a string) and the cursor,
  /// as the terminal would show them; filled from StartScreen on.
  std::vector<std::string> screen;
  ScreenPosition cursor{1, 1};
  int bells = 0;
  int exit_status = -1;

  /// The scratch directory that relative file names resolve in.
  const std::string& directory() const { return directory_; }
  /// The content of file `name` in the scratch directory; empty when missing.
  std::string ReadFile(const std::string& name) const;
  bool FileExists(const std::string& name) const;
  void WriteFile(const std::string& name, const std::string& content) const;
  /// The names in the scratch directory, sorted.
  std::vector<std::string> ListDirectory() const;

  /// Row `row` (from 1) of the screen, trailing blanks removed.
  std::string ScreenRow(int row) const;

  // Host
  std::size_t ArgumentCount() const override { return arguments.size(); }
  std::string_view Argument(std::size_t index) const override {
    return arguments[index];
  }
  std::size_t EnvironmentCount() const override { return environment.size(); }
  std::string_view EnvironmentAt(std::size_t index) const override {
    return environment[index];
  }
  bool InputIsConsole() const override { return input_is_console; }
  bool OutputIsConsole() const override { return output_is_console; }
  ScreenGeometry StartScreen() override;
  void DrawScreen(const std::vector<ScreenChange>& changes,
                  ScreenPosition cursor) override;
  std::string ReadConsoleKey() override;
  void IdleForKey(int milliseconds) override;
  void WriteOutput(std::string_view bytes) override { output += bytes; }
  void WriteReport(std::string_view bytes) override;
  void AwaitKeyPress() override;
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
  std::string directory_;
  PosixFiles files_;
  std::size_t input_position_ = 0;
  /// Keys taken by the program or discarded; the others wait or are to come.
  std::size_t next_key_ = 0;

  bool KeyWaiting() const {
    return next_key_ < keys.size() && keys[next_key_].tick <= ticks;
  }
  void Apply(const std::vector<ScreenChange>& changes);
};

}  // namespace zambrik
