// The installer's own actions, a DLL that the installer carries in its
// Binary table (make_msi) and Windows Installer calls by these names:
//
//   AddToPath             appends the folder to the machine's PATH unless an
//                         entry names it already, and keeps in the registry
//                         what it appended
//   RemoveFromPath        takes away that entry, and only that, with its
//                         separator
//   NoteCreatedFolders    keeps the folders above the install's folder that
//                         do not exist yet, which the install is about to make
//   RemoveCreatedFolders  removes those of them that are empty
//   AnnounceEnvironment   tells the running programs (Explorer) that the
//                         environment changed, so that a console opened from
//                         them sees the new PATH
//
// The deferred actions take the install's folder as their CustomActionData.
// Windows Installer's own Environment table cannot say "only what the
// install added": it removes an entry that was there before, and its
// appended entries leave their separator behind on some implementations.
//
//   PATH before             folder          after install        after uninstall
//   A;B                     C:\Z\           A;B;C:\Z\            A;B
//   A;C:\Z;B                C:\Z\           A;C:\Z;B (nothing)   A;C:\Z;B
//   A;B;                    C:\Z\           A;B;C:\Z\            A;B
//   (none)                  C:\Z\           C:\Z\                (empty)
#include <windows.h>
// The installer's headers need windows.h first.
#include <msi.h>
#include <msiquery.h>

#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr wchar_t kEnvironmentKey[] =
    L"System\\CurrentControlSet\\Control\\Session Manager\\Environment";
constexpr wchar_t kPathValue[] = L"PATH";
/// Where the actions keep what they did, beside the installer's InstallDir.
constexpr wchar_t kProgramKey[] = L"Software\\ZAMBRIK";
constexpr wchar_t kPathEntryValue[] = L"PathEntry";
constexpr wchar_t kCreatedFoldersValue[] = L"CreatedFolders";

/// A registry value's text: its type, and whether there is one.
struct RegistryText {
  bool found = false;
  DWORD type = REG_SZ;
  std::wstring text;
};

/// Writes a line into the installer's log (msiexec /l*v).
void Log(MSIHANDLE install, const std::wstring& line) {
  PMSIHANDLE record = MsiCreateRecord(1);
  MsiRecordSetStringW(record, 0, line.c_str());
  MsiProcessMessage(install, INSTALLMESSAGE_INFO, record);
}

/// The deferred action's data: the install's folder, "C:\Program Files\ZAMBRIK\".
std::wstring ActionData(MSIHANDLE install) {
  wchar_t none[1] = L"";
  DWORD size = 0;
  if (MsiGetPropertyW(install, L"CustomActionData", none, &size) !=
      ERROR_MORE_DATA) {
    return std::wstring();
  }
  std::wstring data(size + 1, L'\0');
  size += 1;
  if (MsiGetPropertyW(install, L"CustomActionData", data.data(), &size) !=
      ERROR_SUCCESS) {
    return std::wstring();
  }
  data.resize(size);
  return data;
}

RegistryText ReadText(HKEY key, const wchar_t* name) {
  RegistryText value;
  DWORD size = 0;
  if (RegQueryValueExW(key, name, nullptr, &value.type, nullptr, &size) !=
      ERROR_SUCCESS) {
    return RegistryText();
  }
  std::vector<wchar_t> data(size / sizeof(wchar_t) + 2, L'\0');
  size = static_cast<DWORD>(data.size() * sizeof(wchar_t));
  if (RegQueryValueExW(key, name, nullptr, &value.type,
                       reinterpret_cast<BYTE*>(data.data()),
                       &size) != ERROR_SUCCESS) {
    return RegistryText();
  }
  value.found = true;
  value.text.assign(data.data(), size / sizeof(wchar_t));
  // A text's terminating zeros (two for a list, REG_MULTI_SZ) are not part
  // of it.
  while (!value.text.empty() && value.text.back() == L'\0') {
    value.text.pop_back();
  }
  return value;
}

bool WriteText(HKEY key, const wchar_t* name, DWORD type,
               const std::wstring& text) {
  // With its terminating zero, and a second one for a list.
  std::wstring data = text;
  data.push_back(L'\0');
  if (type == REG_MULTI_SZ) data.push_back(L'\0');
  return RegSetValueExW(key, name, 0, type,
                        reinterpret_cast<const BYTE*>(data.c_str()),
                        static_cast<DWORD>(data.size() * sizeof(wchar_t))) ==
         ERROR_SUCCESS;
}

std::vector<std::wstring> Split(const std::wstring& text, wchar_t separator) {
  std::vector<std::wstring> parts;
  std::wstring::size_type start = 0;
  for (;;) {
    const std::wstring::size_type end = text.find(separator, start);
    parts.push_back(text.substr(start, end - start));
    if (end == std::wstring::npos) return parts;
    start = end + 1;
  }
}

std::wstring Join(const std::vector<std::wstring>& parts, wchar_t separator) {
  std::wstring text;
  for (std::wstring::size_type i = 0; i < parts.size(); ++i) {
    if (i > 0) text.push_back(separator);
    text += parts[i];
  }
  return text;
}

/// A PATH entry as a folder: its variables (%ProgramFiles%) expanded, and
/// without the backslashes that end it, so that "C:\Tools" and "C:\Tools\"
/// are one folder.
std::wstring AsFolder(const std::wstring& entry) {
  std::wstring folder = entry;
  const DWORD size = ExpandEnvironmentStringsW(entry.c_str(), nullptr, 0);
  if (size > 0) {
    std::vector<wchar_t> expanded(size);
    if (ExpandEnvironmentStringsW(entry.c_str(), expanded.data(), size) > 0) {
      folder = expanded.data();
    }
  }
  while (!folder.empty() && folder.back() == L'\\') folder.pop_back();
  return folder;
}

/// Whether two PATH entries name one folder, as the file system compares
/// names: without regard to case.
bool SameFolder(const std::wstring& a, const std::wstring& b) {
  const std::wstring first = AsFolder(a);
  const std::wstring second = AsFolder(b);
  return !first.empty() &&
         CompareStringOrdinal(first.c_str(), static_cast<int>(first.size()),
                              second.c_str(), static_cast<int>(second.size()),
                              TRUE) == CSTR_EQUAL;
}

/// Opens a key of the machine's own (64-bit) registry.
HKEY OpenMachineKey(const wchar_t* name, bool create) {
  HKEY key = nullptr;
  const REGSAM access = KEY_QUERY_VALUE | KEY_SET_VALUE | KEY_WOW64_64KEY;
  const LSTATUS status =
      create ? RegCreateKeyExW(HKEY_LOCAL_MACHINE, name, 0, nullptr, 0, access,
                               nullptr, &key, nullptr)
             : RegOpenKeyExW(HKEY_LOCAL_MACHINE, name, 0, access, &key);
  return status == ERROR_SUCCESS ? key : nullptr;
}

/// Deletes the program's key when nothing is left in it: its last value may
/// be one of the actions' after the installer has removed its own.
void DeleteProgramKeyIfEmpty() {
  HKEY key = OpenMachineKey(kProgramKey, false);
  if (key == nullptr) return;
  DWORD subkeys = 0;
  DWORD values = 0;
  const bool empty =
      RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, nullptr,
                       nullptr, &values, nullptr, nullptr, nullptr,
                       nullptr) == ERROR_SUCCESS &&
      subkeys == 0 && values == 0;
  RegCloseKey(key);
  if (empty)
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kProgramKey, KEY_WOW64_64KEY, 0);
}

/// Forgets a value the actions kept.
void ForgetValue(const wchar_t* name) {
  HKEY key = OpenMachineKey(kProgramKey, false);
  if (key == nullptr) return;
  RegDeleteValueW(key, name);
  RegCloseKey(key);
  DeleteProgramKeyIfEmpty();
}

}  // namespace

extern "C" __declspec(dllexport) UINT __stdcall AddToPath(MSIHANDLE install) {
  const std::wstring folder = ActionData(install);
  if (folder.empty()) return ERROR_INSTALL_FAILURE;
  HKEY environment = OpenMachineKey(kEnvironmentKey, true);
  if (environment == nullptr) return ERROR_INSTALL_FAILURE;
  const RegistryText path = ReadText(environment, kPathValue);
  for (const std::wstring& entry : Split(path.text, L';')) {
    if (SameFolder(entry, folder)) {
      RegCloseKey(environment);
      Log(install, L"AddToPath: PATH names " + folder + L" already");
      return ERROR_SUCCESS;
    }
  }
  std::wstring text = path.text;
  if (!text.empty() && text.back() != L';') text.push_back(L';');
  text += folder;
  // PATH keeps its type: REG_EXPAND_SZ, as Windows makes it, expands
  // %SystemRoot% and the like in its other entries.
  const DWORD type = path.found && path.type == REG_SZ ? REG_SZ : REG_EXPAND_SZ;
  const bool written = WriteText(environment, kPathValue, type, text);
  RegCloseKey(environment);
  if (!written) return ERROR_INSTALL_FAILURE;
  HKEY program = OpenMachineKey(kProgramKey, true);
  const bool kept =
      program != nullptr && WriteText(program, kPathEntryValue, REG_SZ, folder);
  if (program != nullptr) RegCloseKey(program);
  Log(install, L"AddToPath: appended " + folder + L" to PATH");
  return kept ? ERROR_SUCCESS : ERROR_INSTALL_FAILURE;
}

extern "C" __declspec(dllexport) UINT
    __stdcall RemoveFromPath(MSIHANDLE install) {
  HKEY program = OpenMachineKey(kProgramKey, false);
  if (program == nullptr) return ERROR_SUCCESS;
  const RegistryText added = ReadText(program, kPathEntryValue);
  RegCloseKey(program);
  if (!added.found) {
    Log(install, L"RemoveFromPath: the install added nothing to PATH");
    return ERROR_SUCCESS;
  }
  HKEY environment = OpenMachineKey(kEnvironmentKey, false);
  if (environment != nullptr) {
    const RegistryText path = ReadText(environment, kPathValue);
    std::vector<std::wstring> entries = Split(path.text, L';');
    // The last entry that names the folder is the appended one; one the
    // user wrote again before it stays.
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
      if (SameFolder(*entry, added.text)) {
        entries.erase(std::next(entry).base());
        if (!WriteText(environment, kPathValue, path.type,
                       Join(entries, L';'))) {
          RegCloseKey(environment);
          return ERROR_INSTALL_FAILURE;
        }
        Log(install, L"RemoveFromPath: removed " + added.text + L" from PATH");
        break;
      }
    }
    RegCloseKey(environment);
  }
  ForgetValue(kPathEntryValue);
  return ERROR_SUCCESS;
}

extern "C" __declspec(dllexport) UINT
    __stdcall NoteCreatedFolders(MSIHANDLE install) {
  std::wstring folder = ActionData(install);
  while (!folder.empty() && folder.back() == L'\\') folder.pop_back();
  // The folders above the install's, the nearest first, up to the first
  // that exists: "D:\my apps" for "D:\my apps\zambrik\" on a D: without it.
  // The install's folder itself is the installer's to remove.
  std::vector<std::wstring> missing;
  for (;;) {
    const std::wstring::size_type slash = folder.rfind(L'\\');
    if (slash == std::wstring::npos) break;
    folder.resize(slash);
    // "D:" is a drive, "\\server" a server: neither is made.
    if (folder.size() <= 2 || folder.rfind(L'\\') == 1) break;
    if (GetFileAttributesW(folder.c_str()) != INVALID_FILE_ATTRIBUTES) break;
    missing.push_back(folder);
  }
  // Nothing to make: what an earlier version noted stays (an upgrade
  // keeps the folders for the newer version).
  if (missing.empty()) return ERROR_SUCCESS;
  HKEY program = OpenMachineKey(kProgramKey, true);
  if (program == nullptr) return ERROR_INSTALL_FAILURE;
  const bool kept = WriteText(program, kCreatedFoldersValue, REG_MULTI_SZ,
                              Join(missing, L'\0'));
  RegCloseKey(program);
  Log(install, L"NoteCreatedFolders: the install makes " + Join(missing, L';'));
  return kept ? ERROR_SUCCESS : ERROR_INSTALL_FAILURE;
}

extern "C" __declspec(dllexport) UINT
    __stdcall RemoveCreatedFolders(MSIHANDLE install) {
  HKEY program = OpenMachineKey(kProgramKey, false);
  if (program == nullptr) return ERROR_SUCCESS;
  const RegistryText created = ReadText(program, kCreatedFoldersValue);
  RegCloseKey(program);
  if (!created.found) return ERROR_SUCCESS;
  // The nearest first: a folder that holds something stops the removal of
  // those above it, which hold it.
  for (const std::wstring& folder : Split(created.text, L'\0')) {
    if (!RemoveDirectoryW(folder.c_str())) {
      Log(install, L"RemoveCreatedFolders: " + folder + L" stays");
      break;
    }
    Log(install, L"RemoveCreatedFolders: removed " + folder);
  }
  ForgetValue(kCreatedFoldersValue);
  return ERROR_SUCCESS;
}

extern "C" __declspec(dllexport) UINT __stdcall AnnounceEnvironment(MSIHANDLE) {
  DWORD_PTR result = 0;
  SendMessageTimeoutW(HWND_BROADCAST, WM_SETTINGCHANGE, 0,
                      reinterpret_cast<LPARAM>(L"Environment"),
                      SMTO_ABORTIFHUNG, 5000, &result);
  return ERROR_SUCCESS;
}
