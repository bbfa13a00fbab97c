#pragma once

// The file service: numbered output files whose bytes gather in a buffer and
// go out through the host, which puts the new content in place whole.

#include <array>
#include <cstdint>
#include <string_view>

#include "errors/error_code.h"
#include "platform/host.h"
#include "services/text.h"

namespace zambrik {

class FileTable {
 public:
  explicit FileTable(Host& host) : host_(host) {}

  /// The lowest file number from 1 up that no open file uses.
  std::int16_t FreeFileNumber() const;

  /// Opens `name` (a DOS path) under `number` for new content. Errors: 52 for
  /// an empty name or a number outside 1 to 255, 55 for a number in use, 64
  /// for a file name that is no DOS name (IsValidDosFileName), and the
  /// host's failures (76 for a folder that is not there, 75, 71, 70, 67, 64,
  /// 57, 53).
  void OpenForOutput(std::string_view name, std::int16_t number);

  /// Adds `text` and CR LF to what has been written under `number`; error 52
  /// when the number is not open.
  void PrintLineToFile(std::int16_t number, std::string_view text);

  /// Writes out what is buffered, makes it the file's whole content and
  /// releases the number; a number that is not open is ignored.
  void CloseFile(std::int16_t number);

  /// Closes every open file.
  void CloseAll();

 private:
  struct Record {
    bool open = false;
    OutputFileId id = 0;
    std::string buffer;
  };

  /// Writes out the buffer of `record`. A failure abandons the file, whose
  /// old content stays, and stops the run with its number.
  void WriteOut(Record& record);

  static constexpr std::int16_t kLastFileNumber = 255;
  static constexpr std::size_t kBufferSize = 512;

  Host& host_;
  std::array<Record, kLastFileNumber + 1> records_{};
};

/// Whether the file's own name in the DOS path `path`, what follows its last
/// "\" or "/" or its drive ("C:"), can be a DOS name: no control character,
/// none of + , ; < = > [ ] | " * ? :, and at most one dot, unless it is "..".
/// The folders above it are not looked at: a folder is the host's, whatever
/// its name holds, and the host finds it or not.
bool IsValidDosFileName(std::string_view path);

/// The error number of a failed file operation of the host: the same number.
ErrorCode ErrorCodeOf(FileError error);

}  // namespace zambrik
