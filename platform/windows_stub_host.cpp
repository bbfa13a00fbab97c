#include "platform/windows_stub_host.h"

#include <windows.h>

#include <cerrno>

#include "platform/cp437.h"
#include "platform/windows_text.h"

namespace zambrik {
namespace {

/// The PC timer: 1193182 Hz divided by 65536.
constexpr std::int64_t kTimerHertz = 1193182;
constexpr std::int64_t kTicksDivisor = 65536;

// What the control handler gives back and drops; set by the host.
WindowsConsole* handler_console = nullptr;
WindowsFiles* handler_files = nullptr;

// The exit statuses of the POSIX host for the signals that match the
// console's events: SIGINT for Ctrl+C, SIGHUP for the console's close.
constexpr int kInterruptedStatus = 128 + 2;
constexpr int kHungUpStatus = 128 + 1;

BOOL WINAPI OnControlEvent(DWORD event) {
  // Ctrl+Break is discarded, as the key poll discards it.
  if (event == CTRL_BREAK_EVENT) return TRUE;
  if (handler_files != nullptr) handler_files->AbandonAll();
  if (handler_console != nullptr) handler_console->Restore();
  ::ExitProcess(event == CTRL_C_EVENT ? kInterruptedStatus : kHungUpStatus);
}

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != INVALID_HANDLE_VALUE && handle != nullptr &&
         ::GetConsoleMode(handle, &mode) != 0;
}

/// An error number as the errno value that today's interface maps to it.
FileStatus StatusOf(int number, FileStep step) {
  FileStatus status;
  status.step = step;
  switch (number) {
    case 0:
      break;
    case 76:
      status.error = ENOENT;
      break;
    case 75:
      status.error = EACCES;
      break;
    case 70:
      status.error = EBUSY;
      break;
    case 67:
      status.error = EMFILE;
      break;
    case 64:
      status.error = ENAMETOOLONG;
      break;
    case 61:
      status.short_write = true;
      break;
    default:
      status.error = EIO;
      break;
  }
  return status;
}

}  // namespace

WindowsStubHost::WindowsStubHost()
    : input_(::GetStdHandle(STD_INPUT_HANDLE)),
      output_(::GetStdHandle(STD_OUTPUT_HANDLE)),
      input_is_console_(IsConsole(input_)),
      output_is_console_(IsConsole(output_)) {
  const std::u16string_view command_line(
      reinterpret_cast<const char16_t*>(::GetCommandLineW()));
  const std::string tail = Cp437FromUtf16(CommandTail(command_line));
  if (!tail.empty()) arguments_.push_back(EncodeUtf8(tail));
  wchar_t* block = ::GetEnvironmentStringsW();
  for (const std::string& entry : ProgramEnvironment(
           reinterpret_cast<const char16_t*>(block), command_line)) {
    environment_.push_back(EncodeUtf8(entry));
  }
  if (block != nullptr) ::FreeEnvironmentStringsW(block);
  handler_console = &console_;
  handler_files = &files_;
  ::SetConsoleCtrlHandler(&OnControlEvent, TRUE);
}

ScreenGeometry WindowsStubHost::StartScreen() {
  const ConsoleScreen screen = console_.StartScreen(output_);
  screen_started_ = true;
  cursor_ = screen.cursor;
  ScreenGeometry geometry;
  geometry.rows = screen.rows;
  geometry.width = screen.width;
  geometry.cursor = screen.cursor;
  return geometry;
}

void WindowsStubHost::DrawScreen(const std::vector<ScreenChange>& changes,
                                 ScreenPosition cursor) {
  console_.Draw(changes, cursor);
  cursor_ = cursor;
}

std::string WindowsStubHost::ReadConsoleKey() {
  const std::optional<PcKey> key = console_.ReadKey();
  if (!key) return std::string();
  if (key->character != 0) return std::string(1, char(key->character));
  return std::string{'\0', static_cast<char>(key->scan)};
}

void WindowsStubHost::WriteBytes(std::string_view cp437) {
  while (!cp437.empty() && !output_closed_) {
    DWORD written = 0;
    if (!::WriteFile(output_, cp437.data(), static_cast<DWORD>(cp437.size()),
                     &written, nullptr) ||
        written == 0) {
      // A closed pipe or a failing device: later output is dropped.
      output_closed_ = true;
      return;
    }
    cp437.remove_prefix(written);
  }
}

void WindowsStubHost::WriteOutput(std::string_view bytes) {
  WriteBytes(DecodeUtf8(bytes));
}

void WindowsStubHost::WriteReport(std::string_view bytes) {
  if (!screen_started_) {
    WriteBytes(DecodeUtf8(bytes));
    return;
  }
  console_.WriteReport(DecodeUtf8(bytes), cursor_);
}

int WindowsStubHost::ReadInputByte() {
  // One byte at a time: what the program does not ask for stays in the
  // stream for whoever reads it next.
  unsigned char byte = 0;
  DWORD read = 0;
  if (!::ReadFile(input_, &byte, 1, &read, nullptr) || read != 1) return -1;
  return byte;
}

void WindowsStubHost::WaitTicks(std::int64_t ticks) {
  if (ticks <= 0) {
    // No limit: only a key ends it.
    while (!console_.WaitForNewKey(MonotonicMilliseconds() + 1000)) {
    }
    return;
  }
  const std::int64_t milliseconds = ticks * kTicksDivisor * 1000 / kTimerHertz;
  console_.WaitForNewKey(MonotonicMilliseconds() + milliseconds);
}

FileStatus WindowsStubHost::BeginOutputFile(const std::string& path,
                                            OutputFileId* id) {
  const int number = files_.Begin(Utf16FromCp437(DecodeUtf8(path)), id);
  return StatusOf(number, FileStep::kOpen);
}

FileStatus WindowsStubHost::WriteOutputFile(OutputFileId id,
                                            std::string_view bytes) {
  return StatusOf(files_.Write(id, DecodeUtf8(bytes)), FileStep::kWrite);
}

FileStatus WindowsStubHost::CommitOutputFile(OutputFileId id) {
  return StatusOf(files_.Commit(id), FileStep::kWrite);
}

void WindowsStubHost::EndProcess(int status) {
  ::SetConsoleCtrlHandler(&OnControlEvent, FALSE);
  files_.AbandonAll();
  console_.Restore();
  handler_console = nullptr;
  handler_files = nullptr;
  ::ExitProcess(static_cast<UINT>(status));
}

}  // namespace zambrik
