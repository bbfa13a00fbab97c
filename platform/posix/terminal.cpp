#include "platform/posix/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/clock.h"
#include "platform/posix/cursor_report.h"
#include "platform/posix/keys.h"
#include "platform/posix/signals_held.h"

namespace zambrik {
namespace {

/// How often a wait looks for a new byte while others are already waiting,
/// where the terminal cannot be told to wake only for one more.
constexpr int kNewByteCheckMilliseconds = 5;

/// The most bytes the terminal can be told to wait for (VMIN is one byte).
constexpr int kMostReadableFrom = 255;

/// The poll results that say the terminal gives no more bytes.
constexpr short kHangUp = POLLHUP | POLLERR | POLLNVAL;

/// Waits until `fd` is readable or `milliseconds` have passed on the
/// monotonic clock (no limit when negative), sleeping in the kernel; the
/// poll's events, 0 when the time ran out. A signal does not make the wait
/// longer.
short WaitReadable(int fd, int milliseconds) {
  const MonotonicTime deadline =
      MonotonicNanoseconds() + milliseconds * kNanosecondsPerMillisecond;
  pollfd entry{fd, POLLIN, 0};
  for (;;) {
    int timeout = milliseconds < 0 ? -1 : 0;
    if (milliseconds > 0) {
      const std::int64_t left = deadline - MonotonicNanoseconds();
      if (left > 0) {
        timeout = static_cast<int>((left + kNanosecondsPerMillisecond - 1) /
                                   kNanosecondsPerMillisecond);
      }
    }
    const int ready = ::poll(&entry, 1, timeout);
    if (ready > 0) return entry.revents;
    if (ready == 0) return 0;
    if (errno != EINTR) return POLLERR;
  }
}

int BytesWaiting(int fd) {
  int count = 0;
  if (::ioctl(fd, FIONREAD, &count) != 0) return 0;
  return count;
}

/// No echo, no line buffering, no CR-to-LF translation, no flow-control keys
/// and no signal keys: Ctrl+C, Ctrl+Z and Ctrl+\ are ordinary keys. Output
/// processing stays as it was.
void MakeRaw(termios& settings) {
  settings.c_iflag &= ~static_cast<tcflag_t>(
      IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
  settings.c_lflag &=
      ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
}

/// Whether the modes of `now` are those of `ours`: the same input, output,
/// control and local flags. How many bytes make the terminal readable
/// (VMIN) changes during a wait and tells nothing of who set the rest.
bool SameModes(const termios& now, const termios& ours) {
  return now.c_iflag == ours.c_iflag && now.c_oflag == ours.c_oflag &&
         now.c_cflag == ours.c_cflag && now.c_lflag == ours.c_lflag;
}

}  // namespace

bool PosixTerminal::IsControllingTerminal(int fd) {
  // Only the controlling terminal names its foreground process group to a
  // process; for any other terminal, another session's too, the call fails
  // (ENOTTY). (Asking for the terminal's session would do as well, but not
  // every emulation of the call answers it truly.)
  return ::tcgetpgrp(fd) >= 0;
}

bool PosixTerminal::Foreground() const {
  return ::tcgetpgrp(fd_) == ::getpgrp();
}

bool PosixTerminal::Owned() {
  const pid_t group = ::tcgetpgrp(fd_);
  if (group >= 0) return group == ::getpgrp();
  if (errno == EIO || errno == ENOTTY || errno == ENXIO) ended_ = true;
  return false;
}

bool PosixTerminal::Acquire() {
  if (fd_ < 0) {
    fd_ = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) {
      // No controlling terminal: no key can ever come.
      if (errno == ENXIO) ended_ = true;
      return false;
    }
  }
  // A background run leaves the terminal alone, so it is never stopped for
  // touching it, and takes no key from it.
  if (!Owned()) return false;
  if (raw_) return true;
  // A signal between taking raw mode and noting it would leave the terminal
  // raw at the end.
  if (before_taking_ != nullptr) before_taking_();
  SignalsHeld held;
  if (::tcgetattr(fd_, &saved_) != 0) return false;
  if ((saved_.c_iflag & ICRNL) != 0) typed_ahead_ = BytesWaiting(fd_);
  termios raw = saved_;
  MakeRaw(raw);
  // TCSANOW, not TCSAFLUSH: keys typed before the run stay.
  if (::tcsetattr(fd_, TCSANOW, &raw) != 0) return false;
  ::tcgetattr(fd_, &raw_modes_);
  raw_ = true;
  return true;
}

void PosixTerminal::Restore() {
  if (fd_ < 0 || !raw_) return;
  raw_ = false;
  // Only modes that are still the run's are given back, and only by a run
  // in the foreground: after a stop the run could not see (SIGSTOP), the
  // terminal's owner may have set its own, which stay.
  termios now{};
  if (!Foreground() || ::tcgetattr(fd_, &now) != 0 ||
      !SameModes(now, raw_modes_)) {
    return;
  }
  // Keys typed during the run stay for whoever reads the terminal next.
  ::tcsetattr(fd_, TCSANOW, &saved_);
}

void PosixTerminal::Reacquire() {
  continues_ = continues_ + 1;
  // Continued in the background, the run leaves the terminal alone, as at
  // its start.
  if (fd_ < 0 || !Foreground()) return;
  // A run that started in the background takes raw mode first here.
  if (before_taking_ != nullptr) before_taking_();
  termios now{};
  if (::tcgetattr(fd_, &now) != 0) return;
  if (!raw_ || !SameModes(now, raw_modes_)) {
    // The stop gave the settings back, or one the run could not see left
    // its own, and the shell may have set its own since: those are the ones
    // to give back at the end.
    saved_ = now;
    raw_ = true;
  }
  termios raw = saved_;
  MakeRaw(raw);
  ::tcsetattr(fd_, TCSANOW, &raw);
  ::tcgetattr(fd_, &raw_modes_);
}

bool PosixTerminal::SetReadableFrom(int count) {
  if (count > kMostReadableFrom) return false;
  SignalsHeld held;
  // A stop may have given the terminal back meanwhile, and a run continued
  // in the background leaves it alone.
  if (!raw_ || !Foreground()) return false;
  termios raw = saved_;
  MakeRaw(raw);
  raw.c_cc[VMIN] = static_cast<cc_t>(count);
  return ::tcsetattr(fd_, TCSANOW, &raw) == 0;
}

void PosixTerminal::Consume(std::size_t count) {
  unread_begin_ = unread_begin_ + static_cast<sig_atomic_t>(count);
  if (unread_begin_ >= unread_end_) {
    // The end first: in between, a handler sees nothing unread.
    unread_end_ = 0;
    unread_begin_ = 0;
  }
}

bool PosixTerminal::MakeRoom() {
  if (unread_end_ < kUnreadCapacity) return true;
  SignalsHeld held;
  if (unread_begin_ == 0) {
    // An owed answer longer than the buffer, begun at its end, is shortened
    // to what tells the same.
    if (!answer_.owed()) return false;
    const std::size_t count = ShortenBegunCursorReport(
        unread_, static_cast<std::size_t>(unread_end_));
    unread_end_ = static_cast<sig_atomic_t>(count);
    return unread_end_ < kUnreadCapacity;
  }
  const sig_atomic_t count = unread_end_ - unread_begin_;
  std::memmove(unread_, unread_ + unread_begin_,
               static_cast<std::size_t>(count));
  unread_begin_ = 0;
  unread_end_ = count;
  return true;
}

PosixTerminal::ByteRead PosixTerminal::ReadByte(int milliseconds) {
  if (ended_) return ByteRead::kEnd;
  if (!MakeRoom()) return ByteRead::kNothing;
  const short events = WaitReadable(fd_, milliseconds);
  if (events == 0) return ByteRead::kNothing;
  // Stopped and continued in the background meanwhile, the run reads
  // nothing: the bytes are the terminal owner's.
  if (!Owned()) return ended_ ? ByteRead::kEnd : ByteRead::kNothing;
  char byte = 0;
  ssize_t got;
  do {
    got = ::read(fd_, &byte, 1);
  } while (got < 0 && errno == EINTR);
  if (got != 1) {
    if ((events & kHangUp) != 0 || got == 0 || errno != EAGAIN) ended_ = true;
    return ended_ ? ByteRead::kEnd : ByteRead::kNothing;
  }
  if (typed_ahead_ > 0) {
    --typed_ahead_;
    if (byte == '\n') byte = '\r';
  }
  unread_[unread_end_] = byte;
  // The byte is in place before a handler can see it counted.
  std::atomic_signal_fence(std::memory_order_seq_cst);
  unread_end_ = unread_end_ + 1;
  return ByteRead::kByte;
}

bool PosixTerminal::AskCursor(int output_fd, int milliseconds,
                              ScreenPosition* position) {
  if (!Acquire()) return false;
  static constexpr char kAsk[] = "\x1B[6n";
  // Only a request that went out whole can be answered.
  std::size_t sent = 0;
  while (sent < sizeof kAsk - 1) {
    const ssize_t written =
        ::write(output_fd, kAsk + sent, sizeof kAsk - 1 - sent);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    sent += static_cast<std::size_t>(written);
  }
  // From here on an answer is owed, until it comes, however late.
  answer_.Owe();
  const MonotonicTime deadline =
      MonotonicNanoseconds() + milliseconds * kNanosecondsPerMillisecond;
  for (;;) {
    // Past the time, an answer that has begun is read on while its rest
    // keeps coming.
    const std::int64_t left = deadline - MonotonicNanoseconds();
    if (left <= 0 &&
        FindBegunCursorReportAtEnd(Unread()) == std::string_view::npos) {
      return false;
    }
    const ByteRead read = ReadByte(
        left > 0 ? static_cast<int>(left / kNanosecondsPerMillisecond) + 1
                 : kEscapeSettleMilliseconds);
    if (read == ByteRead::kEnd) return false;
    if (read == ByteRead::kNothing) {
      if (left <= 0) {
        // Cut off at the end of what the terminal sent.
        answer_.TakeAnywhere(false);
        return false;
      }
      // The keys before the answer fill the buffer.
      if (Unread().size() >= kUnreadCapacity) return false;
      continue;
    }
    // Reading stops at the answer's R; keys before it are kept.
    CursorReport report;
    if (!answer_.TakeAtEnd(&report)) continue;
    if (!report.named) return false;
    *position = report.position;
    return true;
  }
}

void PosixTerminal::Cut(std::size_t offset, std::size_t count) {
  const SignalsHeld held;
  char* from = unread_ + unread_begin_ + offset;
  const std::size_t after =
      static_cast<std::size_t>(unread_end_ - unread_begin_) - offset - count;
  std::memmove(from, from + count, after);
  unread_end_ = unread_end_ - static_cast<sig_atomic_t>(count);
  if (unread_end_ == unread_begin_) Consume(0);
}

bool PosixTerminal::NextKey(int milliseconds, PcKey* key) {
  for (;;) {
    if (Unread().empty() && ReadByte(milliseconds) != ByteRead::kByte) {
      return false;
    }
    // A late answer to the cursor request is no key.
    if (answer_.owed() && answer_.TakeFirst()) continue;
    DecodedKey decoded = DecodeKey(Unread(), true);
    while (decoded.status == DecodedKey::Status::kIncomplete) {
      // The rest of a sequence follows within a few milliseconds, or the
      // bytes stand for themselves.
      const bool more = ReadByte(kEscapeSettleMilliseconds) == ByteRead::kByte;
      decoded = DecodeKey(Unread(), more);
    }
    Consume(decoded.consumed);
    if (decoded.status == DecodedKey::Status::kKey) {
      *key = decoded.key;
      return true;
    }
  }
}

bool PosixTerminal::ReadKey(PcKey* key) { return Acquire() && NextKey(0, key); }

void PosixTerminal::WaitBrieflyForKey(int milliseconds) {
  if (!Unread().empty()) return;  // a key is there already
  if (Acquire() && !ended_) {
    WaitReadable(fd_, milliseconds);
    return;
  }
  if (fd_ >= 0 && !ended_) {
    // Another's terminal: the run waits to come to the foreground and reads
    // nothing. Asking for no event, the poll sleeps through the keys typed
    // to the terminal's owner and wakes for a hang-up.
    pollfd entry{fd_, 0, 0};
    if (::poll(&entry, 1, milliseconds) > 0 && (entry.revents & kHangUp) != 0) {
      ended_ = true;
    }
    Owned();  // notes a terminal that has gone
    return;
  }
  if (ended_) return;
  // No keyboard: only time passes.
  timespec pause{
      static_cast<time_t>(milliseconds / 1000),
      static_cast<long>(milliseconds % 1000 * kNanosecondsPerMillisecond)};
  ::nanosleep(&pause, nullptr);
}

void PosixTerminal::StartCount(PressWatch& watch) {
  watch.continues = continues_;
  watch.keyboard = Acquire() && !ended_;
  watch.waiting = watch.keyboard ? BytesWaiting(fd_) : 0;
  watch.readable_without_byte = false;
  watch.checking_count = false;
  // With bytes already waiting the terminal is readable at once. It is told
  // to be readable only from one byte more on (VMIN), so that the wait still
  // sleeps until that byte comes; where that cannot be had, the count is
  // looked at every few milliseconds instead.
  if (watch.waiting > 0) {
    watch.minimum_changed = true;
    watch.checking_count = !SetReadableFrom(watch.waiting + 1);
  }
}

void PosixTerminal::SleepWithoutKeyboard(const PressWatch& watch,
                                         std::int64_t left_ns) {
  // Signals are held from the look at the continues until the sleep has
  // begun, so that a continue in between still ends the sleep.
  sigset_t all;
  sigset_t before;
  ::sigfillset(&all);
  ::sigprocmask(SIG_BLOCK, &all, &before);
  if (continues_ == watch.continues) {
    timespec pause{static_cast<time_t>(left_ns / kNanosecondsPerSecond),
                   static_cast<long>(left_ns % kNanosecondsPerSecond)};
    ::pselect(0, nullptr, nullptr, nullptr, &pause, &before);
  }
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
}

short PosixTerminal::SleepForByte(const PressWatch& watch,
                                  std::int64_t left_ns) {
  if (watch.checking_count) {
    // The terminal is readable all along: a poll would not sleep.
    const std::int64_t pause_ns = std::min<std::int64_t>(
        left_ns, kNewByteCheckMilliseconds * kNanosecondsPerMillisecond);
    timespec pause{0, static_cast<long>(pause_ns)};
    ::nanosleep(&pause, nullptr);
    return 0;
  }
  pollfd entry{fd_, POLLIN, 0};
  const int ready =
      ::poll(&entry, 1,
             static_cast<int>((left_ns + kNanosecondsPerMillisecond - 1) /
                              kNanosecondsPerMillisecond));
  if (ready > 0) return entry.revents;
  // A signal: the loop looks again, at the continues too.
  return ready < 0 && errno != EINTR ? POLLERR : 0;
}

bool PosixTerminal::KeyBesideTheAnswer(PressWatch& watch, int now_waiting) {
  // What came may be the late answer to the cursor request, which is no
  // key: it is read to be taken in. What else is read stays unread for the
  // next reader, the program or, given back, the shell.
  const int before = static_cast<int>(Unread().size());
  for (int i = 0; i < now_waiting; ++i) {
    if (ReadByte(0) != ByteRead::kByte) break;
  }
  answer_.TakeAnywhere(true);
  if (static_cast<int>(Unread().size()) - before > watch.waiting) return true;
  // Only the answer came: the terminal holds nothing more now.
  watch.waiting = BytesWaiting(fd_);
  watch.checking_count =
      watch.waiting > 0 && !SetReadableFrom(watch.waiting + 1);
  if (watch.waiting == 0) SetReadableFrom(1);
  return false;
}

void PosixTerminal::ReadableWithoutByte(PressWatch& watch) {
  if (watch.readable_without_byte) {
    watch.checking_count = true;
  } else {
    watch.readable_without_byte = true;
    watch.checking_count = !SetReadableFrom(watch.waiting + 1);
  }
}

bool PosixTerminal::WaitForNewKey(MonotonicTime deadline) {
  PressWatch watch;
  StartCount(watch);
  bool arrived = false;
  for (;;) {
    const std::int64_t left = deadline - MonotonicNanoseconds();
    if (left <= 0) break;
    if (continues_ != watch.continues) {
      // Stopped and continued: the terminal may be another's now, or the
      // run's again with its minimum lost. What came meanwhile was typed to
      // the terminal's owner.
      StartCount(watch);
      continue;
    }
    if (!watch.keyboard) {
      SleepWithoutKeyboard(watch, left);
      continue;
    }
    const short events = SleepForByte(watch, left);
    if (continues_ != watch.continues) continue;
    const int now_waiting = BytesWaiting(fd_);
    if (now_waiting > watch.waiting) {
      if (!Owned()) {
        watch.keyboard = false;
        continue;
      }
      if (!answer_.owed() || KeyBesideTheAnswer(watch, now_waiting)) {
        arrived = true;
        break;
      }
      continue;
    }
    if ((events & kHangUp) != 0) {
      // No key can come any more: only time passes.
      ended_ = true;
      watch.keyboard = false;
      continue;
    }
    if (now_waiting < watch.waiting) {
      // Another reader of the terminal took some: what is left counts.
      watch.waiting = now_waiting;
      watch.checking_count =
          !SetReadableFrom(watch.waiting + 1) && watch.waiting > 0;
      continue;
    }
    if (events == 0 || watch.checking_count) {
      watch.readable_without_byte = false;
      continue;
    }
    ReadableWithoutByte(watch);
  }
  if (watch.minimum_changed) SetReadableFrom(1);
  return arrived;
}

bool PosixTerminal::WaitForKey() {
  if (!Unread().empty()) return true;  // a key is there already
  // A terminal that hangs up gives no bytes: the wait ends then too.
  return Acquire() && ReadByte(-1) == ByteRead::kByte;
}

void PosixTerminal::DiscardKeys() {
  if (!Acquire()) return;
  ::tcflush(fd_, TCIFLUSH);
  Consume(static_cast<std::size_t>(unread_end_ - unread_begin_));
  typed_ahead_ = 0;
}

void PosixTerminal::GiveBackUnread() {
  const sig_atomic_t begin = unread_begin_;
  if (fd_ < 0 || !raw_ || (begin >= unread_end_ && !answer_.owed())) return;
#ifdef TIOCSTI
  // What the terminal still holds came after the unread bytes: it is taken
  // out and goes back behind them. Taken out only where the bytes can go
  // back: Linux checks whether TIOCSTI is allowed before it reads the byte
  // to put in, so a call with no byte fails with EFAULT exactly then. Raw
  // mode is still on, so nothing is echoed or translated on the way in.
  char later[kUnreadCapacity];
  std::size_t later_count = 0;
#ifdef __linux__
  if (::ioctl(fd_, TIOCSTI, nullptr) == 0 || errno != EFAULT) return;
  const int holds = BytesWaiting(fd_);
  if (holds <= kUnreadCapacity) {
    while (later_count < static_cast<std::size_t>(holds)) {
      const ssize_t got = ::read(fd_, later + later_count,
                                 static_cast<std::size_t>(holds) - later_count);
      if (got <= 0) break;
      later_count += static_cast<std::size_t>(got);
    }
  }
#endif
  // An answer still owed goes back to no one: among the unread bytes, in
  // what the terminal held, or begun in the one and ended in the other.
  if (answer_.owed()) {
    if (later_count <=
        static_cast<std::size_t>(kUnreadCapacity - unread_end_)) {
      std::memcpy(unread_ + unread_end_, later, later_count);
      unread_end_ = unread_end_ + static_cast<sig_atomic_t>(later_count);
      later_count = 0;
      answer_.TakeAnywhere(false);
    } else {
      answer_.TakeAnywhere(false);
      later_count = answer_.CutFrom(later, later_count);
    }
  }
  for (sig_atomic_t i = unread_begin_; i < unread_end_; ++i) {
    if (::ioctl(fd_, TIOCSTI, &unread_[i]) != 0) break;
  }
  for (std::size_t i = 0; i < later_count; ++i) {
    if (::ioctl(fd_, TIOCSTI, &later[i]) != 0) break;
  }
#endif
  unread_end_ = 0;
  unread_begin_ = 0;
}

}  // namespace zambrik
