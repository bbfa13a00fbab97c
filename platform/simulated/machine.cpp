#include "platform/simulated/machine.h"

#include <algorithm>

namespace zambrik {

std::string SimulatedMachine::ReadFile(const std::string& name) const {
  const auto found = files.find(name);
  // A missing file reads like an empty one; FileExists tells them apart.
  return found == files.end() ? std::string() : found->second;
}

bool SimulatedMachine::FileExists(const std::string& name) const {
  return files.count(name) != 0;
}

void SimulatedMachine::WriteFile(const std::string& name,
                                 const std::string& content) {
  files[name] = content;
}

std::vector<std::string> SimulatedMachine::FileNames() const {
  std::vector<std::string> names;
  for (const auto& file : files) names.push_back(file.first);
  return names;  // a map is sorted already
}

std::string SimulatedMachine::ScreenRow(int row) const {
  if (row < 1 || row > static_cast<int>(screen.size())) return std::string();
  const std::string& cells = screen[static_cast<std::size_t>(row - 1)];
  // For a row of blanks the search gives npos, and npos + 1 wraps to 0, so the result is empty.
  return cells.substr(0, cells.find_last_not_of(' ') + 1);
}

ScreenGeometry SimulatedMachine::StartScreen() {
  screen.assign(static_cast<std::size_t>(screen_rows),
                std::string(static_cast<std::size_t>(screen_width), ' '));
  cursor = start_cursor;
  return ScreenGeometry{screen_rows, screen_width, start_cursor};
}

void SimulatedMachine::DrawScreen(const std::vector<ScreenChange>& changes,
                                  ScreenPosition position) {
  const auto blank = std::string(static_cast<std::size_t>(screen_width), ' ');
  // Rows 1 to `bottom` move up one; `bottom` comes in blank.
  const auto scroll = [&](std::size_t bottom) {
    if (bottom == 0) return;
    // With 25 rows and `bottom` 24, the erase moves old row 25 to index 23; the blank inserted
    // there pushes it back to index 24, unchanged.
    screen.erase(screen.begin());
    screen.insert(screen.begin() + static_cast<std::ptrdiff_t>(bottom - 1),
                  blank);
  };
  const std::size_t window_rows = screen.size() > 1 ? screen.size() - 1 : 1;
  for (const ScreenChange& change : changes) {
    switch (change.kind) {
      case ScreenChange::Kind::kPut:
        // Rows and columns count from 1. A 0 would turn into a huge index, which at() answers with
        // std::out_of_range.
        screen.at(static_cast<std::size_t>(change.row - 1))
            .at(static_cast<std::size_t>(change.column - 1)) =
            static_cast<char>(change.glyph);
        break;
      case ScreenChange::Kind::kScrollWindow:
        scroll(window_rows);
        break;
      case ScreenChange::Kind::kClearWindow:
        for (std::size_t row = 0; row < window_rows; ++row) screen[row] = blank;
        break;
      case ScreenChange::Kind::kBell:
        ++bells;
        break;
      case ScreenChange::Kind::kScrollScreen:
        scroll(screen.size());
        break;
    }
  }
  cursor = position;
}

int SimulatedMachine::ReadInputByte() {
  if (input_position_ >= input.size()) return -1;
  // The cast keeps byte 0xFF at 255, distinct from the -1 that marks the end.
  return static_cast<unsigned char>(input[input_position_++]);
}

bool SimulatedMachine::ReadKey(PcKey* key) {
  if (!KeyWaiting()) return false;
  *key = keys[next_key_++].key;
  return true;
}

// A key due exactly at the deadline comes too late: the deadline wins.
void SimulatedMachine::JumpToNextKey(std::size_t after,
                                     MonotonicTime deadline) {
  if (after < keys.size() && keys[after].at < deadline) {
    // The maximum keeps the clock from running backwards when that key was already due.
    now = std::max(now, keys[after].at);
  } else if (deadline != kNoDeadline) {
    now = deadline;
  } else {
    // Neither a key nor a deadline can end this wait; the throw leaves through the callers.
    EndProcess(kNoMoreKeys);
  }
}

void SimulatedMachine::WaitBrieflyForKey() {
  // No processor to rest: nothing happens until the next key comes.
  if (!KeyWaiting()) JumpToNextKey(next_key_, kNoDeadline);
}

bool SimulatedMachine::WaitForKey() {
  if (!KeyWaiting()) JumpToNextKey(next_key_, kNoDeadline);
  return true;
}

void SimulatedMachine::WaitForNewKey(MonotonicTime deadline) {
  const MonotonicTime start = now;
  // Keys already there when the wait begins do not end it; the first one to
  // come does, and stays for whoever reads next.
  std::size_t next = next_key_;
  while (next < keys.size() && keys[next].at <= start) ++next;
  JumpToNextKey(next, deadline);
  // Both values count from the start: begun at 100 with deadline 150 and a key at 120, the entry
  // is 50 and 20.
  waits.push_back(Wait{deadline == kNoDeadline ? kNoDeadline : deadline - start,
                       now - start});
}

void SimulatedMachine::DiscardKeys() {
  ++discards;
  while (KeyWaiting()) ++next_key_;
}

FileError SimulatedMachine::BeginOutputFile(std::string_view name,
                                            OutputFileId* id) {
  const FileError fault =
      FileExists(std::string(name)) ? file_faults.open : file_faults.create;
  if (fault != FileError::kNone) return fault;
  *id = output_files_.Begin(name);
  return FileError::kNone;
}

FileError SimulatedMachine::WriteOutputFile(OutputFileId id,
                                            std::string_view bytes) {
  OutputFiles::File* file = output_files_.Find(id);
  if (file == nullptr) return FileError::kPathFileAccessError;
  if (file_faults.write != FileError::kNone) return file_faults.write;
  file->content += bytes;
  return FileError::kNone;
}

FileError SimulatedMachine::CommitOutputFile(OutputFileId id) {
  OutputFiles::File* file = output_files_.Find(id);
  if (file == nullptr) return FileError::kPathFileAccessError;
  const FileError fault = file_faults.commit;
  if (fault == FileError::kNone) files[file->name] = file->content;
  output_files_.Release(file);
  return fault;
}

void SimulatedMachine::AbandonOutputFile(OutputFileId id) {
  if (OutputFiles::File* file = output_files_.Find(id)) {
    output_files_.Release(file);
  }
}

void SimulatedMachine::CarryOutEndProcess(int status) {
  output_files_.Clear();
  exit_status = status;
  throw ProgramExit{status};
}

}  // namespace zambrik
