#pragma once

// The simulated machine: the whole program runs in-process against it. It
// fakes the machine and nothing else: a command tail and an environment, a
// cell grid for the screen, keys scripted as PC keys at given times, a clock
// that jumps instead of sleeping, files in memory with a fault to meet at any
// step, and the exit status captured. Every text is code page 437, as the
// program holds it; nothing is encoded.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/output_files.h"

namespace zambrik {

/// Thrown when the program on the simulated machine ends; carries the exit
/// status to the test that ran it.
struct ProgramExit {
  int status;
};

/// The exit status of a run that waits for what can never come: a key when
/// no scripted key is left, with no time limit to end the wait.
constexpr int kNoMoreKeys = -2;

/// A key that reaches the keyboard at time `at` on the machine's clock.
struct ScriptedKey {
  MonotonicTime at;
  PcKey key;
};

/// The failures that the machine's files meet, one for each step; kNone
/// passes. The first applies where an existing file is opened, the second
/// where a missing one is created.
struct FileFaults {
  FileError open = FileError::kNone;
  FileError create = FileError::kNone;
  FileError write = FileError::kNone;
  FileError commit = FileError::kNone;
};

class SimulatedMachine final : public Host {
 public:
  SimulatedMachine() = default;
  SimulatedMachine(const SimulatedMachine&) = delete;
  SimulatedMachine& operator=(const SimulatedMachine&) = delete;

  // What the run is given.
  std::string command_tail;
  std::vector<std::string> environment;
  bool input_is_console = false;
  bool output_is_console = false;
  /// Redirected standard input.
  std::string input;
  /// Keys that arrive at the keyboard during the run, in time order.
  std::vector<ScriptedKey> keys;
  /// The screen, when standard output is the console: its size and where
  /// the cursor stands at the start.
  std::int16_t screen_rows = kTextModeRows;
  std::int16_t screen_width = kTextModeWidth;
  ScreenPosition start_cursor{1, 1};
  /// The files, by the name the program gives (a DOS name), each with its
  /// whole content; what is there before the run, and after it.
  std::map<std::string, std::string> files;
  FileFaults file_faults;

  // What the run did.
  /// Everything written to redirected standard output.
  std::string output;
  /// The clock, from 0 at the start.
  MonotonicTime now = 0;
  /// Each WaitForNewKey: how long it was asked to last at most
  /// (kNoDeadline for no limit) and how long it lasted.
  struct Wait {
    MonotonicTime asked;
    MonotonicTime lasted;
  };
  std::vector<Wait> waits;
  /// How often the keys typed ahead were discarded.
  int discards = 0;
  /// The screen's cells (a row a string) and the cursor, as the console
  /// shows them; filled from StartScreen on.
  std::vector<std::string> screen;
  ScreenPosition cursor{1, 1};
  int bells = 0;
  int exit_status = -1;

  /// The content of file `name`; empty when it does not exist.
  std::string ReadFile(const std::string& name) const;
  bool FileExists(const std::string& name) const;
  void WriteFile(const std::string& name, const std::string& content);
  /// The names of the files, sorted.
  std::vector<std::string> FileNames() const;

  /// Row `row` (from 1) of the screen, trailing blanks removed.
  std::string ScreenRow(int row) const;

  // Host
  std::string CommandTail() const override { return command_tail; }
  std::size_t EnvironmentCount() const override { return environment.size(); }
  std::string EnvironmentAt(std::size_t index) const override {
    return environment[index];
  }
  bool InputIsConsole() const override { return input_is_console; }
  bool OutputIsConsole() const override { return output_is_console; }
  ScreenGeometry ScreenSize() override {
    return ScreenGeometry{screen_rows, screen_width,
                          ScreenPosition{screen_rows, 1}};
  }
  ScreenGeometry StartScreen() override;
  void DrawScreen(const std::vector<ScreenChange>& changes,
                  ScreenPosition cursor) override;
  void WriteOutput(std::string_view bytes) override { output += bytes; }
  int ReadInputByte() override;
  bool ReadKey(PcKey* key) override;
  void WaitBrieflyForKey() override;
  bool WaitForKey() override;
  void WaitForNewKey(MonotonicTime deadline) override;
  void DiscardKeys() override;
  MonotonicTime Now() override { return now; }
  FileError BeginOutputFile(std::string_view name, OutputFileId* id) override;
  FileError WriteOutputFile(OutputFileId id, std::string_view bytes) override;
  FileError CommitOutputFile(OutputFileId id) override;
  void AbandonOutputFile(OutputFileId id) override;

 protected:
  void CarryOutEndProcess(int status) override;

 private:
  /// Whether a scripted key has arrived and is not taken yet.
  bool KeyWaiting() const {
    return next_key_ < keys.size() && keys[next_key_].at <= now;
  }
  /// The rule of every wait: the clock jumps to the first of the next
  /// scripted key after `after` (the one at `next_key_` or later) and
  /// `deadline`. With neither to come the wait could never end, and the run
  /// ends with kNoMoreKeys.
  void JumpToNextKey(std::size_t after, MonotonicTime deadline);

  std::size_t input_position_ = 0;
  /// Keys taken by the program or discarded; the others wait or are to come.
  std::size_t next_key_ = 0;
  OutputFiles output_files_;
};

}  // namespace zambrik
