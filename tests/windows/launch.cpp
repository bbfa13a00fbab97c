// Starts a program with exactly the command line it is given, waits for it
// and ends with its exit status:
//   zambrik-launch PROGRAM COMMAND-LINE
// PROGRAM is the file to run; COMMAND-LINE is what the program finds in
// GetCommandLineW, quotes and blanks as given. Standard input, output and
// error, and the console, are the launcher's own.
//
// The two arguments are read as Windows reads arguments, so whatever starts
// the launcher quotes them as it would any (Wine does, from a POSIX argument
// vector). A failure of the launcher itself ends it with 255 and a message
// on standard error.

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

constexpr UINT kLaunchFailed = 255;

[[noreturn]] void Fail(const wchar_t* what) {
  std::fwprintf(stderr, L"zambrik-launch: %ls (error %lu)\n", what,
                ::GetLastError());
  ::ExitProcess(kLaunchFailed);
}

}  // namespace

int main() {
  int count = 0;
  wchar_t** arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (arguments == nullptr) Fail(L"cannot read the arguments");
  if (count != 3) {
    std::fwprintf(stderr, L"usage: zambrik-launch PROGRAM COMMAND-LINE\n");
    ::ExitProcess(kLaunchFailed);
  }
  // CreateProcessW may write into the command line: a copy of its own.
  std::wstring command_line(arguments[2]);

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(arguments[1], command_line.data(), nullptr, nullptr,
                        TRUE, 0, nullptr, nullptr, &startup, &process)) {
    Fail(L"cannot start the program");
  }
  ::CloseHandle(process.hThread);
  ::WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = kLaunchFailed;
  if (!::GetExitCodeProcess(process.hProcess, &status)) {
    Fail(L"cannot read the exit status");
  }
  ::CloseHandle(process.hProcess);
  ::ExitProcess(status);
}
