#include "platform/windows/host.h"

#include <windows.h>

#include "platform/windows/text.h"

namespace zambrik {
namespace {

/// How long the processor rests when the key poll finds nothing and there
/// is no keyboard to wait on.
constexpr DWORD kKeyRestMilliseconds = 5;

// What the control handler gives back and drops; set by the host.
WindowsConsole* handler_console = nullptr;
WindowsFiles* handler_files = nullptr;

// The exit statuses of the POSIX host for the signals that match the
// console's events: SIGINT for Ctrl+C from outside, SIGHUP for the
// console's close, SIGTERM for the end of the session.
constexpr UINT kInterruptedStatus = 128 + 2;
constexpr UINT kHungUpStatus = 128 + 1;
constexpr UINT kTerminatedStatus = 128 + 15;

// Runs in a thread of its own. Ctrl+Break is discarded, as the key poll
// discards it; Ctrl+C reaches here only when another program sends it,
// since processed input is off while the keyboard is in use. Every other
// event ends the run: the console gets its modes back, the unfinished log
// file is dropped and the old one stays as it was.
BOOL WINAPI OnControlEvent(DWORD event) {
  UINT status = kTerminatedStatus;
  switch (event) {
    case CTRL_BREAK_EVENT:
      return TRUE;
    case CTRL_C_EVENT:
      status = kInterruptedStatus;
      break;
    case CTRL_CLOSE_EVENT:
      status = kHungUpStatus;
      break;
    default:  // CTRL_LOGOFF_EVENT, CTRL_SHUTDOWN_EVENT
      break;
  }
  if (handler_files != nullptr) handler_files->AbandonAll();
  if (handler_console != nullptr) handler_console->RestoreModes();
  // At once, as _exit on POSIX: the run's own thread is stopped where it
  // stands, and nothing of the C library's runs after it.
  ::TerminateProcess(::GetCurrentProcess(), status);
  return TRUE;
}

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != INVALID_HANDLE_VALUE && handle != nullptr &&
         ::GetConsoleMode(handle, &mode) != 0;
}

}  // namespace

WindowsHost::WindowsHost()
    : input_(::GetStdHandle(STD_INPUT_HANDLE)),
      output_(::GetStdHandle(STD_OUTPUT_HANDLE)),
      input_is_console_(IsConsole(input_)),
      output_is_console_(IsConsole(output_)) {
  const std::u16string_view command_line(
      reinterpret_cast<const char16_t*>(::GetCommandLineW()));
  command_tail_ = Cp437FromUtf16(CommandTailOfCommandLine(command_line));
  wchar_t* block = ::GetEnvironmentStringsW();
  environment_ = ProgramEnvironment(reinterpret_cast<const char16_t*>(block),
                                    command_line);
  if (block != nullptr) ::FreeEnvironmentStringsW(block);
  handler_console = &console_;
  handler_files = &files_;
  ::SetConsoleCtrlHandler(&OnControlEvent, TRUE);
}

void WindowsHost::WriteOutput(std::string_view bytes) {
  // The bytes as they are: WriteFile translates nothing.
  while (!bytes.empty() && !output_closed_) {
    const DWORD asked =
        bytes.size() > MAXDWORD ? MAXDWORD : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    if (!::WriteFile(output_, bytes.data(), asked, &written, nullptr) ||
        written == 0) {
      // A closed pipe or a failing device: later output is dropped.
      output_closed_ = true;
      return;
    }
    bytes.remove_prefix(written);
  }
}

int WindowsHost::ReadInputByte() {
  // One byte at a time: what the program does not ask for stays in the
  // stream for whoever reads it next.
  unsigned char byte = 0;
  DWORD read = 0;
  if (!::ReadFile(input_, &byte, 1, &read, nullptr) || read != 1) return -1;
  return byte;
}

void WindowsHost::RestForKey() {
  // The console's input wakes the wait only when a record comes.
  if (!console_.WaitForKey()) ::Sleep(kKeyRestMilliseconds);
}

FileError WindowsHost::BeginOutputFile(std::string_view name,
                                       OutputFileId* id) {
  // '\' and '/' both separate directories, and a drive is a real drive.
  return files_.Begin(Utf16FromCp437(name), id);
}

void WindowsHost::EndProcess(int status) {
  ::SetConsoleCtrlHandler(&OnControlEvent, FALSE);
  files_.AbandonAll();
  console_.Restore();
  handler_console = nullptr;
  handler_files = nullptr;
  ::ExitProcess(static_cast<UINT>(status));
}

}  // namespace zambrik
