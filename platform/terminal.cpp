#include "platform/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "platform/key_decoder.h"

namespace zambrik {
namespace {

constexpr std::int64_t kNanosecondsPerMillisecond = 1000000;

/// How long a lone ESC waits for the rest of a sequence.
constexpr int kEscapeSettleMilliseconds = 30;

/// How often a wait looks for a new byte while others are already waiting.
constexpr int kNewByteCheckMilliseconds = 5;

int WaitReadable(int fd, int milliseconds) {
  pollfd entry{fd, POLLIN, 0};
  int ready;
  do {
    ready = ::poll(&entry, 1, milliseconds);
  } while (ready < 0 && errno == EINTR);
  return ready;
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

}  // namespace

std::int64_t MonotonicNanoseconds() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

bool Terminal::Foreground() const { return ::tcgetpgrp(fd_) == ::getpgrp(); }

bool Terminal::Acquire() {
  if (fd_ < 0) {
    fd_ = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) return false;
  }
  if (raw_) return true;
  // A background run leaves the terminal alone, so it is never stopped for
  // touching it.
  if (!Foreground()) return false;
  if (::tcgetattr(fd_, &saved_) != 0) return false;
  if ((saved_.c_iflag & ICRNL) != 0) typed_ahead_ = BytesWaiting(fd_);
  termios raw = saved_;
  MakeRaw(raw);
  // TCSANOW, not TCSAFLUSH: keys typed before the run stay.
  if (::tcsetattr(fd_, TCSANOW, &raw) != 0) return false;
  raw_ = true;
  return true;
}

void Terminal::Restore() {
  if (fd_ >= 0 && raw_) {
    // Keys typed during the run stay for whoever reads the terminal next.
    ::tcsetattr(fd_, TCSANOW, &saved_);
    raw_ = false;
  }
}

void Terminal::Reacquire() {
  // Continued in the background, the run leaves the terminal alone, as at
  // its start.
  if (fd_ < 0 || !Foreground()) return;
  if (!raw_) {
    // The stop gave the settings back, and the shell may have set its own
    // since: those are the ones to give back at the end.
    if (::tcgetattr(fd_, &saved_) != 0) return;
    raw_ = true;
  }
  termios raw = saved_;
  MakeRaw(raw);
  ::tcsetattr(fd_, TCSANOW, &raw);
}

bool Terminal::Fill(int milliseconds) {
  if (fd_ < 0 || !raw_) return false;
  if (WaitReadable(fd_, milliseconds) <= 0) return false;
  char bytes[256];
  const ssize_t got = ::read(fd_, bytes, sizeof bytes);
  if (got <= 0) return false;
  for (ssize_t i = 0; i < got && typed_ahead_ > 0; ++i, --typed_ahead_) {
    if (bytes[i] == '\n') bytes[i] = '\r';
  }
  buffer_.append(bytes, static_cast<std::size_t>(got));
  return true;
}

bool Terminal::AskCursor(int output_fd, int milliseconds,
                         ScreenPosition* position) {
  if (!Acquire()) return false;
  static constexpr char kAsk[] = "\x1B[6n";
  if (::write(output_fd, kAsk, sizeof kAsk - 1) < 0) return false;
  const std::int64_t deadline =
      MonotonicNanoseconds() + milliseconds * kNanosecondsPerMillisecond;
  for (;;) {
    // The answer is CSI row ; column R; keys before it are kept.
    const std::size_t start = buffer_.rfind("\x1B[");
    if (start != std::string::npos) {
      const std::size_t end = buffer_.find('R', start);
      int row = 0;
      int column = 0;
      bool number_seen = false;
      bool ok = end != std::string::npos;
      int* field = &row;
      for (std::size_t i = start + 2; ok && i < end; ++i) {
        const char c = buffer_[i];
        if (c >= '0' && c <= '9') {
          *field = *field * 10 + (c - '0');
          number_seen = true;
          if (*field > 32767) ok = false;
        } else if (c == ';' && field == &row) {
          field = &column;
        } else {
          ok = false;
        }
      }
      if (ok && number_seen && field == &column && row > 0 && column > 0) {
        buffer_.erase(start, end - start + 1);
        position->row = static_cast<std::int16_t>(row);
        position->column = static_cast<std::int16_t>(column);
        return true;
      }
    }
    const std::int64_t left = deadline - MonotonicNanoseconds();
    if (left <= 0) return false;
    if (!Fill(static_cast<int>(left / kNanosecondsPerMillisecond) + 1)) {
      if (MonotonicNanoseconds() >= deadline) return false;
    }
  }
}

bool Terminal::ReadKey(PcKey* key) {
  if (!Acquire()) return false;
  if (BytesWaiting(fd_) > 0) Fill(0);
  while (!buffer_.empty()) {
    DecodedKey decoded = DecodeKey(buffer_, true);
    if (decoded.status == DecodedKey::Status::kIncomplete) {
      // The rest of a sequence follows within a few milliseconds, or the
      // bytes stand for themselves.
      if (Fill(kEscapeSettleMilliseconds)) continue;
      decoded = DecodeKey(buffer_, false);
    }
    buffer_.erase(0, decoded.consumed);
    if (decoded.status == DecodedKey::Status::kKey) {
      *key = decoded.key;
      return true;
    }
  }
  return false;
}

void Terminal::AwaitInput(int milliseconds) {
  if (!buffer_.empty()) return;  // a key is there already
  if (Acquire()) {
    WaitReadable(fd_, milliseconds);
    return;
  }
  // No keyboard: only time passes.
  timespec pause{0, milliseconds * kNanosecondsPerMillisecond};
  ::nanosleep(&pause, nullptr);
}

bool Terminal::WaitForNewByte(std::int64_t deadline_ns) {
  const bool keyboard = Acquire();
  const int waiting = keyboard ? BytesWaiting(fd_) : 0;
  for (;;) {
    const std::int64_t left = deadline_ns - MonotonicNanoseconds();
    if (left <= 0) return false;
    int slice = static_cast<int>((left + kNanosecondsPerMillisecond - 1) /
                                 kNanosecondsPerMillisecond);
    if (!keyboard) {
      timespec pause{static_cast<time_t>(left / 1000000000),
                     static_cast<long>(left % 1000000000)};
      ::nanosleep(&pause, nullptr);
      continue;
    }
    // With bytes already waiting the terminal stays readable, so the count
    // is looked at again and again instead.
    if (waiting > 0 && slice > kNewByteCheckMilliseconds) {
      slice = kNewByteCheckMilliseconds;
    }
    WaitReadable(fd_, slice);
    if (BytesWaiting(fd_) > waiting) return true;
  }
}

bool Terminal::AwaitKey(int milliseconds) {
  if (!buffer_.empty()) return true;  // a key is there already
  // A terminal that hangs up gives no bytes: the wait ends then too.
  return Acquire() && Fill(milliseconds);
}

void Terminal::DiscardTypedAhead() {
  if (!Acquire()) return;
  ::tcflush(fd_, TCIFLUSH);
  buffer_.clear();
  typed_ahead_ = 0;
}

}  // namespace zambrik
