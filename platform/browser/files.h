#pragma once

// Output files in the page's storage (web/page.js), replaced whole or not at
// all: the new content is held in memory until its commit, which hands the
// page the whole file in one store: its bytes as they are, its name and a
// text for showing in UTF-8. The page keeps a file by its DOS name, in no
// directory and on no drive. Failures are the program's file error numbers
// (platform/browser/errors.h), kNone for none.

#include <string_view>

#include "platform/host.h"
#include "platform/output_files.h"

namespace zambrik {

class BrowserFiles {
 public:
  BrowserFiles() = default;
  BrowserFiles(const BrowserFiles&) = delete;
  BrowserFiles& operator=(const BrowserFiles&) = delete;

  /// Begins new content for the file `name` under `*id`: 76 "Pfad nicht
  /// gefunden" for a name with a directory or a drive, 75 where the browser
  /// keeps no data for the page.
  FileError Begin(std::string_view name, OutputFileId* id);

  /// Adds bytes to the new content of `id`.
  FileError Write(OutputFileId id, std::string_view bytes);

  /// Stores the new content of `id` as the file's whole content, and
  /// releases `id`; where the page cannot store it, the old content stays.
  FileError Commit(OutputFileId id);

  /// Drops the new content of `id`, leaving the file as it was.
  void Abandon(OutputFileId id);

  /// Drops every unfinished file, as at the end of the run.
  void AbandonAll() { output_files_.Clear(); }

 private:
  OutputFiles output_files_;
};

}  // namespace zambrik
