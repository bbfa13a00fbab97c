#include "platform/windows/files.h"

#include <windows.h>

#include "platform/windows/errors.h"
#include "platform/windows/text.h"

namespace zambrik {
namespace {

// The error table writes the Win32 values out; they must be these.
static_assert(kErrorFileNotFound == ERROR_FILE_NOT_FOUND);
static_assert(kErrorPathNotFound == ERROR_PATH_NOT_FOUND);
static_assert(kErrorTooManyOpenFiles == ERROR_TOO_MANY_OPEN_FILES);
static_assert(kErrorAccessDenied == ERROR_ACCESS_DENIED);
static_assert(kErrorNotEnoughMemory == ERROR_NOT_ENOUGH_MEMORY);
static_assert(kErrorInvalidDrive == ERROR_INVALID_DRIVE);
static_assert(kErrorWriteProtect == ERROR_WRITE_PROTECT);
static_assert(kErrorNotReady == ERROR_NOT_READY);
static_assert(kErrorCrc == ERROR_CRC);
static_assert(kErrorSeek == ERROR_SEEK);
static_assert(kErrorSectorNotFound == ERROR_SECTOR_NOT_FOUND);
static_assert(kErrorWriteFault == ERROR_WRITE_FAULT);
static_assert(kErrorReadFault == ERROR_READ_FAULT);
static_assert(kErrorGenFailure == ERROR_GEN_FAILURE);
static_assert(kErrorSharingViolation == ERROR_SHARING_VIOLATION);
static_assert(kErrorLockViolation == ERROR_LOCK_VIOLATION);
static_assert(kErrorHandleDiskFull == ERROR_HANDLE_DISK_FULL);
static_assert(kErrorBadNetpath == ERROR_BAD_NETPATH);
static_assert(kErrorNetworkAccessDenied == ERROR_NETWORK_ACCESS_DENIED);
static_assert(kErrorBadNetName == ERROR_BAD_NET_NAME);
static_assert(kErrorFileExists == ERROR_FILE_EXISTS);
static_assert(kErrorBufferOverflow == ERROR_BUFFER_OVERFLOW);
static_assert(kErrorDiskFull == ERROR_DISK_FULL);
static_assert(kErrorInvalidName == ERROR_INVALID_NAME);
static_assert(kErrorBadPathname == ERROR_BAD_PATHNAME);
static_assert(kErrorAlreadyExists == ERROR_ALREADY_EXISTS);
static_assert(kErrorFilenameExcedRange == ERROR_FILENAME_EXCED_RANGE);
static_assert(kErrorDirectory == ERROR_DIRECTORY);
static_assert(kErrorIoDevice == ERROR_IO_DEVICE);
static_assert(kErrorUnableToMoveReplacement ==
              ERROR_UNABLE_TO_MOVE_REPLACEMENT);
static_assert(kErrorUserMappedFile == ERROR_USER_MAPPED_FILE);
// ERROR_DISK_QUOTA_EXCEEDED (1295) is missing from mingw-w64's winerror.h.
static_assert(kErrorCantAccessFile == ERROR_CANT_ACCESS_FILE);

/// The program's error number for the thread's last error.
FileError Failure(WindowsFileStep step, DWORD error = ::GetLastError()) {
  return WindowsFileError(error, step);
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
    return Failure(WindowsFileStep::kOpen, ERROR_TOO_MANY_OPEN_FILES);
  }
  Slot& slot = slots_[free_slot];
  slot = Slot{};

  // The full path: the fresh file goes into its directory, and Wine's
  // ReplaceFileW finds no directory in a name without "\".
  const DWORD size = ::GetFullPathNameW(Wide(path), 0, nullptr, nullptr);
  if (size == 0) return Failure(WindowsFileStep::kOpen);
  slot.target.resize(size);
  const DWORD length = ::GetFullPathNameW(
      Wide(path), size, reinterpret_cast<wchar_t*>(slot.target.data()),
      nullptr);
  if (length == 0 || length >= size) return Failure(WindowsFileStep::kOpen);
  slot.target.resize(length);

  // Opening fails where the old file refuses writing: read-only, a
  // directory, held by another program without sharing. The read-only
  // attribute is looked at first, since an administrator's process could
  // otherwise write the file on some file systems.
  const DWORD attributes = ::GetFileAttributesW(Wide(slot.target));
  if (attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    return Failure(WindowsFileStep::kOpen, ERROR_ACCESS_DENIED);
  }
  HANDLE probe =
      ::CreateFileW(Wide(slot.target), GENERIC_WRITE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (probe == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    if (error != ERROR_FILE_NOT_FOUND) {
      return Failure(WindowsFileStep::kOpen, error);
    }
  } else {
    slot.existed = true;
    if (::GetFileType(probe) != FILE_TYPE_DISK) {
      // A device takes the bytes in place.
      slot.handle = probe;
      slot.in_place = true;
      slot.truncated = true;
      *id = free_slot;
      return FileError::kNone;
    }
    ::CloseHandle(probe);
  }

  // The new content goes to a fresh file beside it.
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
      return Failure(
          slot.existed ? WindowsFileStep::kOpen : WindowsFileStep::kCreate,
          error);
    }
    // The directory takes no new file but the file itself may be written:
    // write it in place, as it always could be.
    HANDLE in_place =
        ::CreateFileW(Wide(slot.target), GENERIC_WRITE, FILE_SHARE_READ,
                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (in_place == INVALID_HANDLE_VALUE) {
      return Failure(WindowsFileStep::kOpen);
    }
    slot.handle = in_place;
    slot.in_place = true;
    *id = free_slot;
    return FileError::kNone;
  }
  slot.handle = fresh;
  slot.truncated = true;
  *id = free_slot;
  return FileError::kNone;
}

FileError WindowsFiles::Write(OutputFileId id, std::string_view bytes) {
  const std::lock_guard<std::mutex> hold(lock_);
  Slot* slot = Find(id);
  if (slot == nullptr) {
    return Failure(WindowsFileStep::kWrite, ERROR_INVALID_HANDLE);
  }
  if (!slot->truncated) {
    // Written in place, the old content goes at the first write-out.
    if (!::SetEndOfFile(slot->handle)) return Failure(WindowsFileStep::kWrite);
    slot->truncated = true;
  }
  while (!bytes.empty()) {
    const DWORD asked =
        bytes.size() > MAXDWORD ? MAXDWORD : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    if (!::WriteFile(slot->handle, bytes.data(), asked, &written, nullptr)) {
      return Failure(WindowsFileStep::kWrite);
    }
    // A write that takes nothing has found the disk full.
    if (written == 0) {
      return Failure(WindowsFileStep::kWrite, ERROR_DISK_FULL);
    }
    bytes.remove_prefix(written);
  }
  return FileError::kNone;
}

FileError WindowsFiles::Commit(OutputFileId id) {
  const std::lock_guard<std::mutex> hold(lock_);
  Slot* slot = Find(id);
  if (slot == nullptr) {
    return Failure(WindowsFileStep::kWrite, ERROR_INVALID_HANDLE);
  }
  FileError status = FileError::kNone;
  if (!slot->truncated && !::SetEndOfFile(slot->handle)) {
    status = Failure(WindowsFileStep::kWrite);
  }
  if (!slot->in_place && !::FlushFileBuffers(slot->handle) &&
      status == FileError::kNone) {
    status = Failure(WindowsFileStep::kWrite);
  }
  if (!::CloseHandle(slot->handle) && status == FileError::kNone) {
    status = Failure(WindowsFileStep::kWrite);
  }
  slot->handle = nullptr;
  if (slot->in_place) return status;
  if (status == FileError::kNone) {
    const BOOL placed =
        slot->existed
            ? ::ReplaceFileW(Wide(slot->target), Wide(slot->fresh), nullptr,
                             REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)
            : ::MoveFileExW(Wide(slot->fresh), Wide(slot->target),
                            MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!placed) status = Failure(WindowsFileStep::kWrite);
  }
  if (status != FileError::kNone) ::DeleteFileW(Wide(slot->fresh));
  slot->fresh.clear();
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
