#include "platform/windows/host.h"

#include <windows.h>
// After windows.h, whose types it uses.
#include <tlhelp32.h>

#include <optional>

#include "platform/windows/command_line.h"
#include "platform/windows/dos_path.h"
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

const wchar_t* Wide(const std::u16string& text) {
  return reinterpret_cast<const wchar_t*>(text.c_str());
}

std::u16string EnvironmentValue(const wchar_t* name) {
  std::u16string value(::GetEnvironmentVariableW(name, nullptr, 0), u'\0');
  if (value.empty()) return value;
  const DWORD length =
      ::GetEnvironmentVariableW(name, reinterpret_cast<wchar_t*>(value.data()),
                                static_cast<DWORD>(value.size()));
  value.resize(length < value.size() ? length : 0);
  return value;
}

/// The time a process started, 0 when it cannot be read.
ULONGLONG StartTime(HANDLE process) {
  FILETIME created{};
  FILETIME ended{};
  FILETIME kernel{};
  FILETIME user{};
  if (!::GetProcessTimes(process, &created, &ended, &kernel, &user)) return 0;
  return (ULONGLONG{created.dwHighDateTime} << 32) | created.dwLowDateTime;
}

/// The file name of the program that started this one, empty when it
/// cannot be told: it is not among the processes, or it has ended and its
/// number names a later one.
std::u16string ParentProgram() {
  HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return {};
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  const DWORD self = ::GetCurrentProcessId();
  DWORD parent = 0;
  for (BOOL more = ::Process32FirstW(snapshot, &entry); more && parent == 0;
       more = ::Process32NextW(snapshot, &entry)) {
    if (entry.th32ProcessID == self) parent = entry.th32ParentProcessID;
  }
  std::u16string name;
  for (BOOL more = parent != 0 && ::Process32FirstW(snapshot, &entry);
       more && name.empty(); more = ::Process32NextW(snapshot, &entry)) {
    if (entry.th32ProcessID == parent) {
      name = reinterpret_cast<const char16_t*>(entry.szExeFile);
    }
  }
  ::CloseHandle(snapshot);
  if (name.empty()) return name;
  // A process that started after this one has only taken over the number
  // of a parent that is gone.
  HANDLE process =
      ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, parent);
  if (process != nullptr) {
    const ULONGLONG parent_start = StartTime(process);
    const ULONGLONG own_start = StartTime(::GetCurrentProcess());
    if (parent_start != 0 && own_start != 0 && parent_start > own_start) {
      name.clear();
    }
    ::CloseHandle(process);
  }
  return name;
}

/// The full path of the first file that a PATH search for `name` finds,
/// on the PATH this process got, which is the one its parent searched.
std::u16string FindOnPath(std::u16string_view name) {
  for (const std::u16string& file : PathSearchCandidates(
           name, EnvironmentValue(L"PATH"), EnvironmentValue(L"PATHEXT"))) {
    const DWORD attributes = ::GetFileAttributesW(Wide(file));
    if (attributes == INVALID_FILE_ATTRIBUTES ||
        (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      continue;
    }
    std::u16string full(::GetFullPathNameW(Wide(file), 0, nullptr, nullptr),
                        u'\0');
    const DWORD length =
        ::GetFullPathNameW(Wide(file), static_cast<DWORD>(full.size()),
                           reinterpret_cast<wchar_t*>(full.data()), nullptr);
    if (length == 0 || length >= full.size()) return {};
    full.resize(length);
    return full;
  }
  return {};
}

/// The names of the folders in `folder` (a path ending in its separator or
/// drive, or empty for the current folder); none when it cannot be listed.
std::vector<std::u16string> FoldersIn(const std::u16string& folder) {
  std::vector<std::u16string> names;
  WIN32_FIND_DATAW entry{};
  const std::u16string pattern = folder + u"*";
  HANDLE search =
      ::FindFirstFileExW(Wide(pattern), FindExInfoBasic, &entry,
                         FindExSearchLimitToDirectories, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    // The search's limit to folders is a hint the system may not take.
    if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      names.emplace_back(reinterpret_cast<const char16_t*>(entry.cFileName));
    }
  } while (::FindNextFileW(search, &entry));
  ::FindClose(search);
  return names;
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
  const std::u16string typed =
      CommandLineAsTyped(command_line, {ParentProgram, FindOnPath});
  wchar_t* block = ::GetEnvironmentStringsW();
  environment_ =
      ProgramEnvironment(reinterpret_cast<const char16_t*>(block), typed);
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

void WindowsHost::WaitBrieflyForKey() {
  // The console's input wakes the wait only when a record comes.
  if (!console_.WaitForKey()) ::Sleep(kKeyRestMilliseconds);
}

FileError WindowsHost::BeginOutputFile(std::string_view name,
                                       OutputFileId* id) {
  // '\' and '/' both separate directories, and a drive is a real drive. A
  // folder whose name the program holds with "?" for what code page 437
  // lacks is found among its twins; none found, it is not there.
  const std::optional<std::u16string> path =
      WindowsPathOfDosName(name, FoldersIn);
  if (!path) return FileError::kPathNotFound;
  return files_.Begin(*path, id);
}

void WindowsHost::CarryOutEndProcess(int status) {
  ::SetConsoleCtrlHandler(&OnControlEvent, FALSE);
  files_.AbandonAll();
  console_.Restore();
  handler_console = nullptr;
  handler_files = nullptr;
  ::ExitProcess(static_cast<UINT>(status));
}

}  // namespace zambrik
