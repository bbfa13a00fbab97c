#include "services/files.h"

#include <cerrno>
#include <string>

#include "errors/error_stop.h"
#include "platform/cp437.h"

namespace zambrik {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kForbidden = "+,;<=>[]|\"*?";

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsDriveLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

/// The DOS name as a host path: both "\" and "/" separate directories, and
/// the bytes go out as UTF-8.
std::string HostPath(std::string_view name) {
  std::string path = EncodeUtf8(name);
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return path;
}

}  // namespace

bool IsValidDosPath(std::string_view name) {
  std::size_t dots_in_name = 0;
  std::size_t name_length = 0;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (c < 0x20 || kForbidden.find(char(c)) != std::string_view::npos) {
      return false;
    }
    if (c == ':' && !(i == 1 && IsDriveLetter(name[0]))) return false;
    if (IsSeparator(char(c))) {
      dots_in_name = name_length = 0;
      continue;
    }
    ++name_length;
    if (c == '.') ++dots_in_name;
    // "." and ".." name directories, not files, and pass.
    const bool dot_reference = dots_in_name == name_length;
    if (dots_in_name > 1 && !(dot_reference && name_length <= 2)) return false;
  }
  return true;
}

ErrorCode FileErrorCode(const FileStatus& status) {
  const bool writing = status.step == FileStep::kWrite;
  if (status.short_write) return ErrorCode::kDiskFull;
  switch (status.error) {
    case ENOENT:
    case ENOTDIR:
      return ErrorCode::kPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return ErrorCode::kPathFileAccessError;
    case EBUSY:
    case ETXTBSY:
      return ErrorCode::kPermissionDenied;
    case EMFILE:
    case ENFILE:
      return ErrorCode::kTooManyFiles;
    case ENOSPC:
    case EDQUOT:
      return writing ? ErrorCode::kDiskFull : ErrorCode::kTooManyFiles;
    case ENAMETOOLONG:
      return ErrorCode::kBadFileName;
    case EIO:
      return ErrorCode::kDeviceIoError;
    default:
      return writing ? ErrorCode::kPathFileAccessError
                     : ErrorCode::kTooManyFiles;
  }
}

std::int16_t FileTable::FreeFileNumber() const {
  for (std::int16_t number = 1; number <= kLastFileNumber; ++number) {
    if (!records_[number].open) return number;
  }
  ErrorStop(ErrorCode::kTooManyFiles);
}

void FileTable::OpenForOutput(std::string_view name, std::int16_t number) {
  if (name.empty() || number < 1 || number > kLastFileNumber) {
    ErrorStop(ErrorCode::kBadFileNameOrNumber);
  }
  Record& record = records_[number];
  if (record.open) ErrorStop(ErrorCode::kFileAlreadyOpen);
  if (!IsValidDosPath(name)) ErrorStop(ErrorCode::kBadFileName);
  // A drive prefix names nothing on this host.
  if (name.size() >= 2 && name[1] == ':') ErrorStop(ErrorCode::kPathNotFound);

  const FileStatus status = host_.BeginOutputFile(HostPath(name), &record.id);
  if (!status.ok()) ErrorStop(FileErrorCode(status));
  record.open = true;
  record.buffer.clear();
}

void FileTable::PrintLineToFile(std::int16_t number, std::string_view text) {
  if (number < 1 || number > kLastFileNumber || !records_[number].open) {
    ErrorStop(ErrorCode::kBadFileNameOrNumber);
  }
  Record& record = records_[number];
  std::string_view rest = text;
  // Whole buffers go out as they fill, then the line end follows the text.
  for (std::string_view part : {rest, kLineEnd}) {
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
  record.open = false;
  const FileStatus status = host_.CommitOutputFile(record.id);
  if (!status.ok()) ErrorStop(FileErrorCode(status));
}

void FileTable::CloseAll() {
  for (std::int16_t number = 1; number <= kLastFileNumber; ++number) {
    CloseFile(number);
  }
}

void FileTable::WriteOut(Record& record) {
  if (record.buffer.empty()) return;
  const std::string bytes = EncodeUtf8(record.buffer);
  record.buffer.clear();
  const FileStatus status = host_.WriteOutputFile(record.id, bytes);
  if (!status.ok()) ErrorStop(FileErrorCode(status));
}

}  // namespace zambrik
