/*
 * Plays the host for an in-process run: scripted keys drive a tick counter, screen changes edit a
 * grid of cells, and file calls work in a scratch directory of the machine's own. Waits set
 * `ticks` forward to a key or to the end of the wait, so no real time passes. The position
 * `next_key_` is shared: ReadConsoleKey and AwaitKeyPress move it on, while IdleForKey and
 * WaitTicks only look ahead. StartScreen has to run before DrawScreen, since it creates the cells
 * that the changes are applied to.
 */
#include "platform/simulated_machine.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "platform/cp437.h"
#include "platform/key_decoder.h"
#include "platform/teletype.h"

namespace zambrik {
namespace {

std::string MakeScratchDirectory() {
  const char* base = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset. The string must be writable, because mkdtemp puts the final
  // name in place of the six X characters, and that same string is returned.
  std::string pattern =
      std::string(base && *base ? base : "/tmp") + "/zambrik-machine-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot make a scratch directory");
  }
  return pattern;
}

}  // namespace

// `directory_` is declared before `files_` and so is initialised first; `files_` needs the
// finished path.
SimulatedMachine::SimulatedMachine()
    : directory_(MakeScratchDirectory()), files_(directory_) {}

SimulatedMachine::~SimulatedMachine() {
  // Unfinished outputs are dropped before their directory goes. The error code version of
  // remove_all reports a failure without throwing, which matters in a destructor.
  files_.AbandonAll();
  std::error_code ignored;
  std::filesystem::remove_all(directory_, ignored);
}

std::string SimulatedMachine::ReadFile(const std::string& name) const {
  std::ifstream in(directory_ + "/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in),
                     std::istreambuf_iterator<char>());
}

bool SimulatedMachine::FileExists(const std::string& name) const {
  return ::access((directory_ + "/" + name).c_str(), F_OK) == 0;
}

void SimulatedMachine::WriteFile(const std::string& name,
                                 const std::string& content) const {
  std::ofstream out(directory_ + "/" + name, std::ios::binary);
  out << content;
}

std::vector<std::string> SimulatedMachine::ListDirectory() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory_)) {
    names.push_back(entry.path().filename().string());
  }
  // A directory iterator gives its entries in no fixed order.
  std::sort(names.begin(), names.end());
  return names;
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

void SimulatedMachine::Apply(const std::vector<ScreenChange>& changes) {
  const auto blank = std::string(static_cast<std::size_t>(screen_width), ' ');
  const auto scroll = [&](std::size_t bottom) {
    if (bottom == 0) return;
    // With 25 rows and `bottom` 24, the erase moves every row up by one; the blank row inserted at
    // index 23 then pushes the last row back to index 24, where it was.
    screen.erase(screen.begin());
    screen.insert(screen.begin() + static_cast<std::ptrdiff_t>(bottom - 1),
                  blank);
  };
  // The window is every row but the last; on a screen of one row it is that row.
  const std::size_t window_rows = screen.size() > 1 ? screen.size() - 1 : 1;
  for (const ScreenChange& change : changes) {
    switch (change.kind) {
      case ScreenChange::Kind::kPut:
        // Rows and columns count from 1. A cell outside the grid makes at() throw; a row of 0 does
        // so too, as its index wraps to a huge number.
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
}

void SimulatedMachine::DrawScreen(const std::vector<ScreenChange>& changes,
                                  ScreenPosition position) {
  Apply(changes);
  cursor = position;
}

void SimulatedMachine::WriteReport(std::string_view bytes) {
  // Before StartScreen there are no cells to draw in, so even a console report goes to `output`.
  if (!output_is_console || screen.empty()) {
    output += bytes;
    return;
  }
  // The report goes out the way DOS wrote characters, from the cursor on.
  Apply(TeletypeChanges(DecodeUtf8(bytes), cursor, screen_rows, screen_width));
}

std::string SimulatedMachine::ReadConsoleKey() {
  if (!KeyWaiting()) return std::string();
  // The key is used up even when its bytes do not decode to a key; the caller then gets the same
  // empty string as when no key waits.
  const std::string& bytes = keys[next_key_++].bytes;
  const DecodedKey decoded = DecodeKey(bytes, false);
  return decoded.status == DecodedKey::Status::kKey ? decoded.key
                                                    : std::string();
}

void SimulatedMachine::IdleForKey(int /*milliseconds*/) {
  if (KeyWaiting()) return;
  // Nothing else happens until the next key: the clock jumps to it.
  if (next_key_ >= keys.size()) EndProcess(kNoMoreKeys);
  // EndProcess throws, so this line is reached only with a key still to come.
  ticks = keys[next_key_].tick;
}

void SimulatedMachine::AwaitKeyPress() {
  ++key_prompts;
  // Keys typed ahead are discarded; the next one to arrive ends the prompt.
  while (KeyWaiting()) ++next_key_;
  if (next_key_ < keys.size()) {
    ticks = keys[next_key_].tick;
    // The key that ends the prompt is taken as well, so a later read does not see it.
    ++next_key_;
  }
}

int SimulatedMachine::ReadInputByte() {
  if (input_position_ >= input.size()) return -1;
  // The cast keeps byte 0xFF at 255, apart from the -1 that marks the end.
  return static_cast<unsigned char>(input[input_position_++]);
}

void SimulatedMachine::WaitTicks(std::int64_t asked) {
  const std::int64_t start = ticks;
  // Keys already there when the wait begins do not end it; the first one to
  // come does, and stays for whoever reads next.
  std::size_t next = next_key_;
  while (next < keys.size() && keys[next].tick <= start) ++next;
  // An `asked` of 0 or less sets no limit.
  const bool limited = asked > 0;
  // A key at exactly start + asked falls to the branch below, which sets the same time. From 40
  // with 91 asked, a key at 100 ends the wait there; one at 131 or later leaves the full 91.
  if (next < keys.size() && (!limited || keys[next].tick < start + asked)) {
    ticks = keys[next].tick;
  } else if (limited) {
    ticks = start + asked;
  }
  waits.push_back(Wait{asked, ticks - start});
}

FileStatus SimulatedMachine::BeginOutputFile(const std::string& path,
                                             OutputFileId* id) {
  // The scripted fault is reported before `files_` is touched, so no output is begun.
  if (open_error != 0) {
    FileStatus status;
    status.error = open_error;
    return status;
  }
  return files_.Begin(path, id);
}

FileStatus SimulatedMachine::WriteOutputFile(OutputFileId id,
                                             std::string_view bytes) {
  FileStatus status;
  // Set first, so that both scripted faults below name the write as their step. When both are set,
  // the errno wins.
  status.step = FileStep::kWrite;
  if (write_error != 0) {
    status.error = write_error;
    return status;
  }
  if (short_write) {
    status.short_write = true;
    return status;
  }
  return files_.Write(id, bytes);
}

FileStatus SimulatedMachine::CommitOutputFile(OutputFileId id) {
  return files_.Commit(id);
}

void SimulatedMachine::EndProcess(int status) {
  // Outputs are dropped and the status is stored before the throw, since nothing after it in this
  // function would run.
  files_.AbandonAll();
  exit_status = status;
  throw ProgramExit{status};
}

}  // namespace zambrik
