#include "services/files.h"

#include <string>

#include "errors/error_stop.h"
#include "platform/control_codes.h"

namespace zambrik {
namespace {

constexpr std::string_view kForbidden = "+,;<=>[]|\"*?";

bool IsDriveLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

/// The file's own name in a DOS path: 'C:\TOOLS\ZAMBRIK.TXT' ->
/// 'ZAMBRIK.TXT', 'c:x.txt' -> 'x.txt'.
std::string_view DosFileNameOf(std::string_view path) {
  const std::size_t separator = path.find_last_of("\\/");
  if (separator != std::string_view::npos) return path.substr(separator + 1);
  if (path.size() >= 2 && path[1] == ':' && IsDriveLetter(path[0])) {
    return path.substr(2);
  }
  return path;
}

}  // namespace

bool IsValidDosFileName(std::string_view path) {
  const std::string_view name = DosFileNameOf(path);
  std::size_t dots = 0;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || c == ':' ||
        kForbidden.find(c) != std::string_view::npos) {
      return false;
    }
    if (c == '.') ++dots;
  }
  // "." and ".." name directories, not files, and pass.
  return dots <= 1 || name == "..";
}

ErrorCode ErrorCodeOf(FileError error) {
  // One number in both lists (errors/error_code.h checks it).
  return static_cast<ErrorCode>(FileErrorNumber(error));
}

std::int16_t FileTable::FreeFileNumber() const {
  for (std::int16_t number = 1; number <= kLastFileNumber; ++number) {
    if (!records_[number].open) return number;
  }
  ErrorStop(ErrorCode::kTooManyFiles, FailurePlace::kNoFreeFileNumber);
}

void FileTable::OpenForOutput(std::string_view name, std::int16_t number) {
  if (name.empty() || number < 1 || number > kLastFileNumber) {
    ErrorStop(ErrorCode::kBadFileNameOrNumber, FailurePlace::kOpenNameOrNumber);
  }
  Record& record = records_[number];
  if (record.open) {
    ErrorStop(ErrorCode::kFileAlreadyOpen, FailurePlace::kOpenAlreadyOpen);
  }
  if (!IsValidDosFileName(name)) {
    ErrorStop(ErrorCode::kBadFileName, FailurePlace::kOpenDosName);
  }

  const FileError error = host_.BeginOutputFile(name, &record.id);
  if (error != FileError::kNone) {
    ErrorStop(ErrorCodeOf(error), FailurePlace::kOpenFile);
  }
  record.open = true;
  record.buffer.clear();
}

void FileTable::PrintLineToFile(std::int16_t number, std::string_view text) {
  if (number < 1 || number > kLastFileNumber || !records_[number].open) {
    ErrorStop(ErrorCode::kBadFileNameOrNumber, FailurePlace::kPrintLineNumber);
  }
  Record& record = records_[number];
  std::string_view rest = text;
  // Whole buffers go out as they fill, then the line end follows the text.
  for (std::string_view part : {rest, kLineEnd}) {
    // A full buffer is written at once, so room is at least 1 and each pass takes something. With
    // 511 bytes buffered, CR fills the buffer and LF begins the next.
    while (!part.empty()) {
      const std::size_t room = kBufferSize - record.buffer.size();
      record.buffer.append(part.substr(0, room));
      part.remove_prefix(std::min(room, part.size()));
      if (record.buffer.size() == kBufferSize) WriteOut(record);
    }
  }
}

void FileTable::CloseFile(std::int16_t number) {
  if (number < 1 || number > kLastFileNumber || !records_[number].open) return;
  Record& record = records_[number];
  WriteOut(record);
  // Cleared before the commit, so the number is free again even when the commit fails.
  record.open = false;
  const FileError error = host_.CommitOutputFile(record.id);
  if (error != FileError::kNone) {
    ErrorStop(ErrorCodeOf(error), FailurePlace::kCommitFile);
  }
}

void FileTable::CloseAll() {
  for (std::int16_t number = 1; number <= kLastFileNumber; ++number) {
    CloseFile(number);
  }
}

void FileTable::WriteOut(Record& record) {
  if (record.buffer.empty()) return;
  const FileError error = host_.WriteOutputFile(record.id, record.buffer);
  record.buffer.clear();
  if (error != FileError::kNone) {
    host_.AbandonOutputFile(record.id);
    record.open = false;
    ErrorStop(ErrorCodeOf(error), FailurePlace::kWriteOutFile);
  }
}

}  // namespace zambrik
