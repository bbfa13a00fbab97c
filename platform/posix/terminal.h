#pragma once

// The keyboard of a real run: the controlling terminal, in raw mode while
// the program uses it, given back as it was at every end.

#include <signal.h>
#include <termios.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/pc_key.h"
#include "platform/screen_change.h"

namespace zambrik {

class Terminal {
 public:
  Terminal() = default;
  ~Terminal() { Restore(); }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  /// Opens the controlling terminal and puts it in raw mode, unless it is
  /// open already or the run is in the background (its process group is not
  /// the terminal's foreground group). Whether the keyboard can be used.
  bool Acquire();

  /// Gives the terminal its settings back. Safe in a signal handler.
  void Restore();

  /// Sets what is called each time before raw mode is taken: what must be
  /// in place before there is anything to give back. Called in a signal
  /// handler too (Reacquire): it must be safe there.
  void SetBeforeTaking(void (*before_taking)()) {
    before_taking_ = before_taking;
  }

  /// Puts raw mode back after the run was stopped and continued. Safe in a
  /// signal handler.
  void Reacquire();

  /// Asks the terminal where the cursor stands (CSI 6 n), waiting at most
  /// `milliseconds` for the answer; keys that come first are kept, and
  /// nothing after the answer is read. False when no answer came, or one
  /// that names no cell. An answer that comes later is still owed: it is
  /// taken in whenever it comes, never given as a key or to the shell.
  bool AskCursor(int output_fd, int milliseconds, ScreenPosition* position);

  /// Takes one key when one is there; false when none is. Never waits for a
  /// key; a lone ESC waits a few milliseconds for the rest of a sequence.
  /// Reads the terminal byte by byte, no further than the key it gives:
  /// later keys stay in the terminal.
  bool ReadKey(PcKey* key);

  /// Waits until a key is there or `milliseconds` have passed; without a
  /// keyboard only the time passes.
  void RestForKey(int milliseconds);

  /// Waits until bytes of a key have come, at most `milliseconds` (-1: no
  /// limit), and takes the first of them in for ReadKey. False when nothing
  /// came: the time ran out, there is no keyboard, or it hung up.
  bool WaitForKey(int milliseconds);

  /// Waits until `deadline_ns` on the monotonic clock, or until a byte
  /// beyond those already waiting arrives; that byte stays unread. Whether
  /// one arrived.
  bool WaitForKeyPress(std::int64_t deadline_ns);

  /// Whether the terminal hung up: no key can come any more.
  bool HungUp() const { return ended_; }

  /// Discards the keys typed ahead: the terminal's and those read but not
  /// taken yet.
  void DiscardKeys();

  /// At the end of the run: puts the bytes read from the terminal and not
  /// used (keys typed before the cursor report came) back into its input,
  /// ahead of what it still holds, where the system allows it (TIOCSTI).
  /// Call before Restore. Safe in a signal handler.
  void GiveBackUnread();

 private:
  enum class ByteRead { kByte, kNothing, kEnd };

  /// Reads one byte onto the unread bytes when one comes within
  /// `milliseconds` (no limit when negative). kEnd when the terminal gives
  /// no more bytes (it hung up).
  ByteRead ReadByte(int milliseconds);
  /// Takes the next whole key, waiting at most `milliseconds` for its first
  /// byte; false when none came.
  bool NextKey(int milliseconds, PcKey* key);
  /// Sets raw mode with the terminal readable from `count` waiting bytes on
  /// (VMIN); false when that cannot be set.
  bool SetReadableFrom(int count);
  bool Foreground() const;

  std::string_view Unread() const {
    return std::string_view(
        unread_ + unread_begin_,
        static_cast<std::size_t>(unread_end_ - unread_begin_));
  }
  /// Drops the first `count` unread bytes.
  void Consume(std::size_t count);
  /// Takes in the owed answer to the cursor request when the unread bytes
  /// begin with it, reading the rest of it when it has begun; whether it
  /// was there.
  bool TakeOwedAnswerFirst();
  /// Takes in the owed answer wherever it stands among the unread bytes,
  /// reading the rest of one that has begun at their end; whether it was
  /// there. Safe in a signal handler.
  bool TakeOwedAnswerAnywhere(bool may_read);
  /// Cuts `count` unread bytes from `offset` (from the first unread) out.
  void Cut(std::size_t offset, std::size_t count);
  /// Moves the unread bytes to the front of their buffer; whether a byte
  /// more fits then.
  bool MakeRoom();

  /// Keys typed before the cursor report and a key being read: a paste
  /// longer than this before the report ends the looking for it.
  static constexpr int kUnreadCapacity = 4096;

  int fd_ = -1;
  bool raw_ = false;
  void (*before_taking_)() = nullptr;
  /// The terminal hung up: no key can come any more.
  bool ended_ = false;
  /// The cursor request went out and its answer has not come yet.
  volatile sig_atomic_t answer_owed_ = 0;
  termios saved_{};
  /// Bytes read from the terminal that are not used yet, unread_[begin, end).
  /// A fixed buffer and indexes changed one store at a time, so that a
  /// signal handler can give them back at any moment.
  char unread_[kUnreadCapacity];
  volatile sig_atomic_t unread_begin_ = 0;
  volatile sig_atomic_t unread_end_ = 0;
  /// Bytes typed before raw mode was taken, not read yet. The terminal's
  /// normal mode turned their Enter into a line feed, which is put back.
  int typed_ahead_ = 0;
};

}  // namespace zambrik
