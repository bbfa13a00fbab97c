#include "platform/windows/host.h"

#include <windows.h>

#include <optional>

#include "platform/windows/caller.h"
#include "platform/windows/command_line.h"
#include "platform/windows/dos_path.h"
#include "platform/windows/signals.h"
#include "platform/windows/text.h"

namespace zambrik {
namespace {

/// How long the processor rests when the key poll finds nothing and there
/// is no keyboard to wait on.
constexpr DWORD kKeyRestMilliseconds = 5;

const wchar_t* Wide(const std::u16string& text) {
  return reinterpret_cast<const wchar_t*>(text.c_str());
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
  TakeOverControlEvents(&files_, &console_);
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
  GiveBackControlEvents();
  files_.AbandonAll();
  console_.Restore();
  ForgetRunForControlEvents();
  ::ExitProcess(static_cast<UINT>(status));
}

}  // namespace zambrik
