#pragma once

// Output files on Windows, replaced whole or not at all: the new content
// goes to a fresh file in the same directory, which then takes the old
// file's place with ReplaceFileW (the old file's attributes and security
// stay) or, when there was no old file, with MoveFileExW. A device (NUL,
// CON, a serial port) takes the bytes in place, and so does a file whose
// directory takes no new file. Where the replace is refused because another
// program holds the old file open (a viewer, an editor) and its sharing
// lets the file be written, the new content is written over the old one in
// place and the file cut to its length, so the result is not lost; where it
// cannot be written either, the old content stays whole. Failures are the
// program's file error numbers (platform/windows/errors.h), 0 for none.

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/host.h"

namespace zambrik {

class WindowsFiles {
 public:
  WindowsFiles() = default;
  ~WindowsFiles() { AbandonAll(); }
  WindowsFiles(const WindowsFiles&) = delete;
  WindowsFiles& operator=(const WindowsFiles&) = delete;

  /// Opens `path` ("\" or "/" separated, a drive prefix a real drive) for
  /// new content under `*id`; fails as opening or creating that file would.
  /// The old content stays as it was.
  FileError Begin(const std::u16string& path, OutputFileId* id);

  /// Adds bytes to the new content of `id`.
  FileError Write(OutputFileId id, std::string_view bytes);

  /// Makes the new content of `id` the file's whole content and releases
  /// `id`.
  FileError Commit(OutputFileId id);

  /// Drops the new content of `id`, leaving the file as it was.
  void Abandon(OutputFileId id);

  /// Abandons every unfinished file. Safe from the console's control
  /// handler, which runs in a thread of its own: it waits for a write or a
  /// commit under way.
  void AbandonAll();

 private:
  static constexpr int kSlots = 2;

  struct Slot {
    void* handle = nullptr;  // nullptr while the slot is free
    bool in_place = false;
    bool truncated = false;  // the old content is gone, or never there
    bool existed = false;
    std::u16string target;
    std::u16string fresh;  // empty when written in place
  };

  Slot* Find(OutputFileId id);
  void AbandonSlot(Slot& slot);

  // The steps of Begin, each failing as opening the file would.
  /// The full path of `path`, where the fresh file's directory is found.
  static FileError FullPath(const std::u16string& path, std::u16string* full);
  /// Whether the old file is there and may be written; a device is opened
  /// to take the bytes in place.
  static FileError LookAtOldFile(Slot& slot);
  /// Makes the fresh file beside the target, or, when the directory takes
  /// none, opens the old file to be written in place.
  FileError BeginFreshFile(Slot& slot);
  static FileError BeginInPlace(Slot& slot);
  /// Writes the fresh file's content over the old file, when the replace
  /// was refused because another program holds it open, and cuts the old
  /// file to that length; fails, the old content whole, where the other
  /// program's sharing lets no write in.
  static FileError CopyInPlace(const Slot& slot);

  std::mutex lock_;
  Slot slots_[kSlots];
  std::uint32_t fresh_count_ = 0;
};

}  // namespace zambrik
