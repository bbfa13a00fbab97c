#include "platform/posix/host.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/clock.h"
#include "platform/cmdline.h"
#include "platform/posix/command_line.h"
#include "platform/posix/signals.h"
#include "platform/posix/write.h"
#include "platform/utf8.h"

namespace zambrik {
namespace {

/// How long the terminal has to say where the cursor is.
constexpr int kCursorAnswerMilliseconds = 250;

/// The longest the processor rests while the key poll keeps finding
/// nothing. The rest sleeps in the kernel and the key itself ends it, so this
/// only bounds how often an idle prompt wakes.
constexpr int kKeyRestMilliseconds = 1000;

static_assert(kHungUpStatus == 128 + SIGHUP, "a hang-up ends as SIGHUP does");

/// The most columns the model holds: its column goes one past the last
/// while a wrap is pending.
constexpr int kMostScreenColumns = kLargestScreenNumber - 1;

/// Whether the C string `entry` holds `word` (no NUL in it): one pass
/// over the entry for the word's first byte, the rest compared where it is.
bool Holds(const char* entry, std::string_view word) {
  if (word.empty()) return true;
  const char* at = entry;
  while ((at = std::strchr(at, word[0])) != nullptr) {
    if (std::strncmp(at + 1, word.data() + 1, word.size() - 1) == 0) {
      return true;
    }
    ++at;
  }
  return false;
}

}  // namespace

PosixHost::PosixHost(int argc, char** argv, char** envp)
    : argc_(argc),
      argv_(argv),
      argument_count_(argc > 1 ? static_cast<std::size_t>(argc - 1) : 0),
      arguments_(argv + 1),
      environment_(envp),
      input_is_console_(::isatty(STDIN_FILENO) == 1),
      output_is_console_(::isatty(STDOUT_FILENO) == 1) {
  while (environment_ != nullptr &&
         environment_[environment_count_] != nullptr) {
    ++environment_count_;
  }
  TakeOverRunSignals(&files_, &terminal_);
}

std::string PosixHost::EnvironmentAt(std::size_t index) const {
  if (index == 0) return DecodeUtf8(FirstEntry());
  return DecodeUtf8(environment_[ProcessIndex(index)]);
}

std::size_t PosixHost::FindEnvironmentEntry(std::string_view word,
                                            std::size_t from) const {
  if (from == 0 && Holds(FirstEntry(), word)) return 0;
  const std::size_t user = UserCmdline();
  std::size_t found =
      FindProcessEntry(word, from == 0 ? 0 : ProcessIndex(from));
  // The user's CMDLINE entry stands first, not in its place.
  if (found == user && user < environment_count_) {
    found = FindProcessEntry(word, user + 1);
  }
  return found < environment_count_ ? ProgramIndex(found) : EnvironmentCount();
}

std::size_t PosixHost::UserCmdline() const {
  if (!cmdline_decided_) {
    cmdline_decided_ = true;
    user_cmdline_ = 0;
    while (user_cmdline_ < environment_count_ &&
           !NamesCmdline(environment_[user_cmdline_])) {
      ++user_cmdline_;
    }
    if (user_cmdline_ == environment_count_) {
      added_cmdline_ = CmdlineEntryOfArguments(argc_, argv_);
    }
  }
  return user_cmdline_;
}

const char* PosixHost::FirstEntry() const {
  const std::size_t user = UserCmdline();
  return user < environment_count_ ? environment_[user]
                                   : added_cmdline_.c_str();
}

std::size_t PosixHost::FindProcessEntry(std::string_view word,
                                        std::size_t from) const {
  if (searched_ && word == last_word_ && from == last_from_) {
    return last_found_;
  }
  // The word's bytes are the same in UTF-8 as in code page 437, and no
  // other character's UTF-8 holds them: the entries are searched as they
  // came, none decoded.
  std::size_t i = from;
  while (i < environment_count_ && !Holds(environment_[i], word)) ++i;
  searched_ = true;
  last_word_ = word;
  last_from_ = from;
  last_found_ = i;
  return i;
}

ScreenGeometry PosixHost::ScreenSize() {
  ScreenGeometry geometry;
  winsize size{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row >= 2 &&
      size.ws_col >= 1) {
    // A larger terminal shows the part the screen model holds.
    geometry.rows = static_cast<std::int16_t>(
        std::min<int>(size.ws_row, kLargestScreenNumber));
    geometry.width = static_cast<std::int16_t>(
        std::min<int>(size.ws_col, kMostScreenColumns));
  }
  geometry.cursor = ScreenPosition{geometry.rows, 1};
  return geometry;
}

ScreenGeometry PosixHost::StartScreen() {
  // Without an answer the cursor is taken to be in column 1 of the last row.
  ScreenGeometry geometry = ScreenSize();
  // A terminal that is not the run's own (another session's) is asked
  // nothing and keeps its modes: its answers would reach another's shell.
  const bool own = terminal_.IsControllingTerminal(STDOUT_FILENO);
  if (!own) NoteScreenElsewhere();
  ScreenPosition asked;
  if (own &&
      terminal_.AskCursor(STDOUT_FILENO, kCursorAnswerMilliseconds, &asked)) {
    if (asked.row > geometry.rows) asked.row = geometry.rows;
    if (asked.column > geometry.width) asked.column = geometry.width;
    geometry.cursor = asked;
  }
  renderer_ = TerminalRenderer(geometry.rows, geometry.width);
  NoteScreen(renderer_.region_bottom(), geometry.cursor);
  // In the background the terminal keeps its own modes.
  if (ScreenInForeground()) {
    TakeOverEndSignals();
    NoteModesTaken();
    WriteStandardOutput(renderer_.Begin());
  }
  return geometry;
}

void PosixHost::DrawScreen(const std::vector<ScreenChange>& changes,
                           ScreenPosition cursor) {
  renderer_.UseModes(ModesTaken());
  const std::string out = renderer_.Render(changes, cursor);
  NoteScreen(renderer_.region_bottom(), cursor);
  WriteStandardOutput(out);
}

void PosixHost::WriteStandardOutput(std::string_view bytes) {
  // A closed pipe or a failing device: later output is dropped.
  if (!output_closed_ && WriteAll(STDOUT_FILENO, bytes) != WriteOutcome::kDone)
    output_closed_ = true;
}

void PosixHost::WriteOutput(std::string_view bytes) {
  EncodeUtf8Pieces(bytes, [this](std::string_view piece) {
    WriteStandardOutput(piece);
    return !output_closed_;
  });
}

int PosixHost::ReadInputByte() {
  // One byte at a time: what the program does not ask for stays in the
  // stream for whoever reads it next.
  return NextUtf8StreamCharacter(pending_input_, [] {
    unsigned char byte = 0;
    for (;;) {
      const ssize_t got = ::read(STDIN_FILENO, &byte, 1);
      if (got == 1) return static_cast<int>(byte);
      if (got < 0 && errno == EINTR) continue;
      return -1;
    }
  });
}

void PosixHost::WaitBrieflyForKey() {
  if (!terminal_.HungUp()) terminal_.WaitBrieflyForKey(kKeyRestMilliseconds);
  // A terminal that went away gives no key, and no SIGHUP need reach the
  // run: a session leader that ignores it passes none on, and a run in the
  // background gets none. The run ends as that signal would end it.
  if (terminal_.HungUp()) EndProcess(kHungUpStatus);
}

void PosixHost::WaitForNewKey(MonotonicTime deadline) {
  if (deadline == kNoDeadline) {
    // No limit: only a key ends it.
    while (!terminal_.WaitForNewKey(MonotonicNanoseconds() +
                                    kNanosecondsPerSecond)) {
    }
    return;
  }
  terminal_.WaitForNewKey(deadline);
}

FileError PosixHost::BeginOutputFile(std::string_view name, OutputFileId* id) {
  if (HasDrivePrefix(name)) return FileError::kPathNotFound;
  return FileErrorOf(files_.Begin(PathOfDosName(name), id));
}

FileError PosixHost::WriteOutputFile(OutputFileId id, std::string_view bytes) {
  FileStatus status;
  EncodeUtf8Pieces(bytes, [&](std::string_view piece) {
    status = files_.Write(id, piece);
    return status.ok();
  });
  return FileErrorOf(status);
}

void PosixHost::CarryOutEndProcess(int status) {
  // From here on no handler runs (see Handle in signals.cpp).
  sigset_t all;
  ::sigfillset(&all);
  ::sigprocmask(SIG_BLOCK, &all, nullptr);
  files_.AbandonAll();
  WriteScreenState(false);
  terminal_.GiveBackUnread();
  terminal_.Restore();
  ForgetRunForSignals();
  ::_exit(status);
}

}  // namespace zambrik
