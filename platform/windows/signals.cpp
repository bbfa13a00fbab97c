#include "platform/windows/signals.h"

#include <windows.h>

#include "platform/process_end.h"

namespace zambrik {
namespace {

// What the control handler gives back and drops; set by the host.
WindowsConsole* handler_console = nullptr;
WindowsFiles* handler_files = nullptr;

// Runs in a thread of its own. Ctrl+Break is discarded, as the key poll
// discards it; Ctrl+C reaches here only when another program sends it,
// since processed input is off while the keyboard is in use. Every other
// event ends the run: the console gets its modes back, the unfinished log
// file is dropped and the old one stays as it was.
BOOL WINAPI OnControlEvent(DWORD event) {
  int status = kTerminatedStatus;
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
  ::TerminateProcess(::GetCurrentProcess(), static_cast<UINT>(status));
  return TRUE;
}

}  // namespace

void TakeOverControlEvents(WindowsFiles* files, WindowsConsole* console) {
  handler_console = console;
  handler_files = files;
  ::SetConsoleCtrlHandler(&OnControlEvent, TRUE);
}

void GiveBackControlEvents() {
  ::SetConsoleCtrlHandler(&OnControlEvent, FALSE);
}

void ForgetRunForControlEvents() {
  handler_console = nullptr;
  handler_files = nullptr;
}

}  // namespace zambrik
