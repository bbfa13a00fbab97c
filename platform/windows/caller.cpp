#include "platform/windows/caller.h"

#include <windows.h>
// After windows.h, whose types it uses.
#include <tlhelp32.h>

#include "platform/windows/command_line.h"

namespace zambrik {
namespace {

const wchar_t* Wide(const std::u16string& text) {
  return reinterpret_cast<const wchar_t*>(text.c_str());
}

/// The process's own variable `name` as the system holds it, UTF-16; empty
/// when it has none. (The program's EnvironmentValue reads the entries the
/// host hands up, in code page 437.)
std::u16string ProcessVariable(const wchar_t* name) {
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

}  // namespace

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

std::u16string FindOnPath(std::u16string_view name) {
  for (const std::u16string& file : PathSearchCandidates(
           name, ProcessVariable(L"PATH"), ProcessVariable(L"PATHEXT"))) {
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

}  // namespace zambrik
