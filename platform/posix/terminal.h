#pragma once

// The keyboard of a real run: the controlling terminal, in raw mode while
// the program uses it, given back as it was at every end.

#include <signal.h>
#include <termios.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/clock.h"
#include "platform/pc_key.h"
#include "platform/posix/cursor_report.h"
#include "platform/screen_change.h"

namespace zambrik {

class PosixTerminal : private OwedCursorAnswer::Source {
 public:
  PosixTerminal() = default;
  ~PosixTerminal() { Restore(); }
  PosixTerminal(const PosixTerminal&) = delete;
  PosixTerminal& operator=(const PosixTerminal&) = delete;

  /// Opens the controlling terminal and puts it in raw mode, unless it is
  /// in raw mode already. Whether the keyboard can be used: not in the
  /// background (the run's process group is not the terminal's foreground
  /// group), nor when the terminal has gone.
  bool Acquire();

  /// Gives the terminal its settings back, in the foreground and where its
  /// modes are still those the run set; otherwise the terminal's owner set
  /// its own, which stay. Safe in a signal handler.
  void Restore();

  /// Whether `fd` is the run's controlling terminal itself, not another
  /// terminal, such as another session's.
  static bool IsControllingTerminal(int fd);

  /// Sets what is called each time before raw mode is taken: what must be
  /// in place before there is anything to give back. Called in a signal
  /// handler too (Reacquire): it must be safe there.
  void SetBeforeTaking(void (*before_taking)()) {
    before_taking_ = before_taking;
  }

  /// Puts raw mode back after the run was stopped and continued, in the
  /// foreground; notes the continue for a wait under way. Safe in a signal
  /// handler.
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
  /// keyboard only the time passes. In the background it reads nothing and
  /// wakes early only when the terminal hangs up.
  void WaitBrieflyForKey(int milliseconds);

  /// Waits, without a time limit, until bytes of a key have come, and takes
  /// the first of them in for ReadKey. False when none can come: there is
  /// no keyboard, or it hung up.
  bool WaitForKey();

  /// Waits until `deadline` on the monotonic clock, or until a byte
  /// beyond those already waiting arrives; that byte stays unread. Whether
  /// one arrived. Only a byte that comes while the run owns the terminal
  /// counts: in the background only the time passes.
  bool WaitForNewKey(MonotonicTime deadline);

  /// Whether no key can come any more: the terminal hung up, or the run has
  /// no controlling terminal (any longer).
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

  /// One wait for a key press (WaitForNewKey): what it counts from.
  struct PressWatch {
    /// The run owns the keyboard: a byte more ends the wait.
    bool keyboard = false;
    /// The bytes the terminal held when the count began.
    int waiting = 0;
    /// The count is looked at every few milliseconds, where the terminal
    /// cannot be told to wake only for one byte more.
    bool checking_count = false;
    /// The terminal was readable once without a byte more.
    bool readable_without_byte = false;
    /// The terminal was told to be readable from more than one byte on.
    bool minimum_changed = false;
    /// The continues after a stop that the count has seen.
    sig_atomic_t continues = 0;
  };

  /// Reads one byte onto the unread bytes when one comes within
  /// `milliseconds` (no limit when negative), while the run owns the
  /// terminal. kEnd when the terminal gives no more bytes (it hung up).
  ByteRead ReadByte(int milliseconds);
  /// Takes the next whole key, waiting at most `milliseconds` for its first
  /// byte; false when none came.
  bool NextKey(int milliseconds, PcKey* key);
  /// Sets raw mode with the terminal readable from `count` waiting bytes on
  /// (VMIN); false when that cannot be set.
  bool SetReadableFrom(int count);
  /// Whether the run's process group is the terminal's foreground group.
  /// Async-signal-safe.
  bool Foreground() const;
  /// Foreground, and notes a terminal that has gone: one that hung up, or
  /// that is no longer the run's controlling terminal (its session ended).
  bool Owned();

  /// The steps of WaitForNewKey. Begins the count from the bytes there
  /// now, which are no key press, and notes whether the keyboard is the
  /// run's.
  void StartCount(PressWatch& watch);
  /// Sleeps without the keyboard, until `left_ns` have passed or a signal
  /// came.
  void SleepWithoutKeyboard(const PressWatch& watch, std::int64_t left_ns);
  /// Sleeps until a byte more may have come, at most `left_ns`; the poll's
  /// events, 0 when the time ran out or a signal came.
  short SleepForByte(const PressWatch& watch, std::int64_t left_ns);
  /// New bytes came while the cursor answer is owed: reads them to take the
  /// answer in. Whether a key came besides it.
  bool KeyBesideTheAnswer(PressWatch& watch, int now_waiting);
  /// The terminal was readable with no byte more: its minimum was lost
  /// (raw mode taken again after a stop) or this system's poll does not
  /// heed it. Set once more, and after a second time count instead.
  void ReadableWithoutByte(PressWatch& watch);

  std::string_view Unread() const override {
    return std::string_view(
        unread_ + unread_begin_,
        static_cast<std::size_t>(unread_end_ - unread_begin_));
  }
  /// Drops the first `count` unread bytes.
  void Consume(std::size_t count);
  /// Cuts `count` unread bytes from `offset` (from the first unread) out.
  void Cut(std::size_t offset, std::size_t count) override;
  bool ReadMore(int milliseconds) override {
    return ReadByte(milliseconds) == ByteRead::kByte;
  }
  /// Moves the unread bytes to the front of their buffer; whether a byte
  /// more fits then.
  bool MakeRoom();

  /// How long a lone ESC, or an answer begun, waits for the rest of its
  /// sequence.
  static constexpr int kEscapeSettleMilliseconds = 30;

  /// Keys typed before the cursor report and a key being read: a paste
  /// longer than this before the report ends the looking for it. An answer
  /// longer than this is shortened as it comes (ShortenBegunCursorReport).
  static constexpr int kUnreadCapacity = 4096;

  int fd_ = -1;
  bool raw_ = false;
  void (*before_taking_)() = nullptr;
  /// The terminal hung up: no key can come any more.
  bool ended_ = false;
  /// Counted at each continue after a stop.
  volatile sig_atomic_t continues_ = 0;
  OwedCursorAnswer answer_{*this, kEscapeSettleMilliseconds};
  termios saved_{};
  /// The modes the run set, as the terminal took them.
  termios raw_modes_{};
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
