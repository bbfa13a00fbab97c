#include "platform/windows/files.h"

#include <windows.h>

#include "platform/windows/dos_path.h"
#include "platform/windows/errors.h"

namespace zambrik {
namespace {

// The error table writes the Win32 values out; they must be these.
// ERROR_DISK_QUOTA_EXCEEDED (1295) is missing from mingw-w64's winerror.h,
// so its value stands unchecked.
#ifndef ERROR_DISK_QUOTA_EXCEEDED
#define ERROR_DISK_QUOTA_EXCEEDED kErrorDiskQuotaExceeded
#endif
#define ZAMBRIK_WINDOWS_ERROR(name, windows_name, value) \
  static_assert(name == windows_name, #windows_name);
#include "platform/windows/error_codes.def"

/// The program's error number for the thread's last error.
FileError Failure(FileStep step, DWORD error = ::GetLastError()) {
  return FileErrorOf(error, step);
}

const wchar_t* Wide(const std::u16string& text) {
  return reinterpret_cast<const wchar_t*>(text.c_str());
}

/// Appends `value` in hexadecimal.
void AppendHex(std::u16string& out, std::uint32_t value) {
  constexpr char16_t kDigits[] = u"0123456789abcdef";
  for (int shift = 28; shift >= 0; shift -= 4) {
    out += kDigits[(value >> shift) & 0xF];
  }
}

/// Whether the replace of a file was refused because another program holds
/// it open without letting it go (a reader, an editor).
bool HeldByAnother(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
         error == ERROR_UNABLE_TO_REMOVE_REPLACED ||
         error == ERROR_ACCESS_DENIED;
}

/// Whether `path` could be replaced now: ERROR_SUCCESS, or the error of
/// opening it for deletion as a replace does.
DWORD ReplaceRefusal(const std::u16string& path) {
  HANDLE file =
      ::CreateFileW(Wide(path), DELETE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return ::GetLastError();
  ::CloseHandle(file);
  return ERROR_SUCCESS;
}

// A fresh file's name is tried again this often when one of that name is
// there already.
constexpr int kFreshAttempts = 100;

}  // namespace

WindowsFiles::Slot* WindowsFiles::Find(OutputFileId id) {
  if (id < 0 || id >= kSlots || slots_[id].handle == nullptr) return nullptr;
  return &slots_[id];
}

FileError WindowsFiles::Begin(const std::u16string& path, OutputFileId* id) {
  const std::lock_guard<std::mutex> hold(lock_);
  int free_slot = 0;
  while (free_slot < kSlots && slots_[free_slot].handle != nullptr) {
    ++free_slot;
  }
  if (free_slot == kSlots) {
    return Failure(FileStep::kOpen, ERROR_TOO_MANY_OPEN_FILES);
  }
  Slot& slot = slots_[free_slot];
  slot = Slot{};
  FileError status = FullPath(path, &slot.target);
  if (status == FileError::kNone) status = LookAtOldFile(slot);
  // A device has taken the bytes in place already.
  if (status == FileError::kNone && slot.handle == nullptr) {
    status = BeginFreshFile(slot);
  }
  if (status == FileError::kNone) *id = free_slot;
  return status;
}

FileError WindowsFiles::FullPath(const std::u16string& path,
                                 std::u16string* full) {
  // The fresh file goes into the full path's directory, and Wine's
  // ReplaceFileW finds no directory in a name without "\".
  const DWORD size = ::GetFullPathNameW(Wide(path), 0, nullptr, nullptr);
  if (size == 0) return Failure(FileStep::kOpen);
  full->resize(size);
  const DWORD length = ::GetFullPathNameW(
      Wide(path), size, reinterpret_cast<wchar_t*>(full->data()), nullptr);
  if (length == 0 || length >= size) return Failure(FileStep::kOpen);
  full->resize(length);
  return FileError::kNone;
}

FileError WindowsFiles::LookAtOldFile(Slot& slot) {
  // Opening fails where the old file refuses writing: read-only, a
  // directory, held by another program without sharing. The read-only
  // attribute is looked at first, since an administrator's process could
  // otherwise write the file on some file systems.
  const DWORD attributes = ::GetFileAttributesW(Wide(slot.target));
  if (attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    return Failure(FileStep::kOpen, ERROR_ACCESS_DENIED);
  }
  HANDLE probe =
      ::CreateFileW(Wide(slot.target), GENERIC_WRITE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (probe == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    return error == ERROR_FILE_NOT_FOUND ? FileError::kNone
                                         : Failure(FileStep::kOpen, error);
  }
  slot.existed = true;
  if (::GetFileType(probe) != FILE_TYPE_DISK) {
    // A device takes the bytes in place.
    slot.handle = probe;
    slot.in_place = true;
    slot.truncated = true;
    return FileError::kNone;
  }
  ::CloseHandle(probe);
  return FileError::kNone;
}

FileError WindowsFiles::BeginFreshFile(Slot& slot) {
  const std::u16string directory(DirectoryPart(slot.target));
  HANDLE fresh = INVALID_HANDLE_VALUE;
  DWORD error = ERROR_SUCCESS;
  for (int attempt = 0; attempt < kFreshAttempts; ++attempt) {
    slot.fresh = directory + u"zambrik-";
    AppendHex(slot.fresh, ::GetCurrentProcessId());
    slot.fresh += u'-';
    AppendHex(slot.fresh, fresh_count_++);
    slot.fresh += u".tmp";
    fresh = ::CreateFileW(Wide(slot.fresh), GENERIC_WRITE, FILE_SHARE_READ,
                          nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (fresh != INVALID_HANDLE_VALUE) break;
    error = ::GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
  }
  if (fresh == INVALID_HANDLE_VALUE) {
    slot.fresh.clear();
    if (!slot.existed || error != ERROR_ACCESS_DENIED) {
      return Failure(slot.existed ? FileStep::kOpen : FileStep::kCreate, error);
    }
    return BeginInPlace(slot);
  }
  slot.handle = fresh;
  slot.truncated = true;
  return FileError::kNone;
}

FileError WindowsFiles::BeginInPlace(Slot& slot) {
  // The directory takes no new file but the file itself may be written:
  // it is written in place, as it always could be.
  HANDLE in_place =
      ::CreateFileW(Wide(slot.target), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (in_place == INVALID_HANDLE_VALUE) return Failure(FileStep::kOpen);
  slot.handle = in_place;
  slot.in_place = true;
  return FileError::kNone;
}

FileError WindowsFiles::Write(OutputFileId id, std::string_view bytes) {
  const std::lock_guard<std::mutex> hold(lock_);
  Slot* slot = Find(id);
  if (slot == nullptr) {
    return Failure(FileStep::kWrite, ERROR_INVALID_HANDLE);
  }
  if (!slot->truncated) {
    // Written in place, the old content goes at the first write-out.
    if (!::SetEndOfFile(slot->handle)) return Failure(FileStep::kWrite);
    slot->truncated = true;
  }
  while (!bytes.empty()) {
    const DWORD asked =
        bytes.size() > MAXDWORD ? MAXDWORD : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    if (!::WriteFile(slot->handle, bytes.data(), asked, &written, nullptr)) {
      return Failure(FileStep::kWrite);
    }
    // A write that takes nothing has found the disk full.
    if (written == 0) {
      return Failure(FileStep::kWrite, ERROR_DISK_FULL);
    }
    bytes.remove_prefix(written);
  }
  return FileError::kNone;
}

FileError WindowsFiles::Commit(OutputFileId id) {
  const std::lock_guard<std::mutex> hold(lock_);
  Slot* slot = Find(id);
  if (slot == nullptr) {
    return Failure(FileStep::kWrite, ERROR_INVALID_HANDLE);
  }
  FileError status = FileError::kNone;
  if (!slot->truncated && !::SetEndOfFile(slot->handle)) {
    status = Failure(FileStep::kWrite);
  }
  if (!slot->in_place && !::FlushFileBuffers(slot->handle) &&
      status == FileError::kNone) {
    status = Failure(FileStep::kWrite);
  }
  if (!::CloseHandle(slot->handle) && status == FileError::kNone) {
    status = Failure(FileStep::kWrite);
  }
  slot->handle = nullptr;
  if (slot->in_place) return status;
  // A file held open by another program that does not let it be deleted
  // cannot be replaced; asked first, so that no replace begins that could
  // only fail half-way.
  if (status == FileError::kNone && slot->existed &&
      HeldByAnother(ReplaceRefusal(slot->target))) {
    status = CopyInPlace(*slot);
    ::DeleteFileW(Wide(slot->fresh));
    slot->fresh.clear();
    return status;
  }
  if (status == FileError::kNone) {
    const BOOL placed =
        slot->existed
            ? ::ReplaceFileW(Wide(slot->target), Wide(slot->fresh), nullptr,
                             REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)
            : ::MoveFileExW(Wide(slot->fresh), Wide(slot->target),
                            MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!placed) {
      const DWORD error = ::GetLastError();
      status = slot->existed && HeldByAnother(error)
                   ? CopyInPlace(*slot)
                   : Failure(FileStep::kWrite, error);
      // Written in place or not at all, the fresh file has done its part.
      ::DeleteFileW(Wide(slot->fresh));
    }
  }
  if (status != FileError::kNone) ::DeleteFileW(Wide(slot->fresh));
  slot->fresh.clear();
  return status;
}

FileError WindowsFiles::CopyInPlace(const Slot& slot) {
  // Opened as the other program's sharing allows, or not at all: then the
  // old content is whole.
  HANDLE target =
      ::CreateFileW(Wide(slot.target), GENERIC_WRITE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (target == INVALID_HANDLE_VALUE) return Failure(FileStep::kWrite);
  HANDLE fresh =
      ::CreateFileW(Wide(slot.fresh), GENERIC_READ, FILE_SHARE_READ, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (fresh == INVALID_HANDLE_VALUE) {
    const FileError status = Failure(FileStep::kWrite);
    ::CloseHandle(target);
    return status;
  }
  FileError status = FileError::kNone;
  char buffer[4096];
  for (;;) {
    DWORD read = 0;
    if (!::ReadFile(fresh, buffer, sizeof buffer, &read, nullptr)) {
      status = Failure(FileStep::kWrite);
      break;
    }
    if (read == 0) break;
    DWORD written = 0;
    if (!::WriteFile(target, buffer, read, &written, nullptr)) {
      status = Failure(FileStep::kWrite);
      break;
    }
    if (written != read) {
      status = Failure(FileStep::kWrite, ERROR_DISK_FULL);
      break;
    }
  }
  // Cut to the new length only once the new bytes are all written.
  if (status == FileError::kNone && !::SetEndOfFile(target)) {
    status = Failure(FileStep::kWrite);
  }
  ::CloseHandle(fresh);
  if (!::CloseHandle(target) && status == FileError::kNone) {
    status = Failure(FileStep::kWrite);
  }
  return status;
}

void WindowsFiles::AbandonSlot(Slot& slot) {
  if (slot.handle == nullptr) return;
  ::CloseHandle(slot.handle);
  slot.handle = nullptr;
  if (!slot.fresh.empty()) ::DeleteFileW(Wide(slot.fresh));
  slot.fresh.clear();
}

void WindowsFiles::Abandon(OutputFileId id) {
  const std::lock_guard<std::mutex> hold(lock_);
  Slot* slot = Find(id);
  if (slot != nullptr) AbandonSlot(*slot);
}

void WindowsFiles::AbandonAll() {
  const std::lock_guard<std::mutex> hold(lock_);
  for (Slot& slot : slots_) AbandonSlot(slot);
}

}  // namespace zambrik
