#include "platform/browser/files.h"

#include <emscripten.h>

#include <string>

#include "platform/browser/errors.h"
#include "platform/browser/page_codes.h"
#include "platform/utf8.h"

// The page's side of the files, in Module.page (web/page.js).

// clang-format off
// Stores the file's bytes under its name, and its text for showing, the
// name and the text in UTF-8; gives a PageStore.
EM_JS(int, page_store_file, (const char* name, const char* bytes, int size,
                             const char* text, int text_size), {
  return Module.page.storeFile(
      UTF8ToString(name), HEAPU8.slice(bytes, bytes + size),
      new TextDecoder().decode(HEAPU8.slice(text, text + text_size)));
});
EM_JS(int, page_has_storage, (), { return Module.page.hasStorage() ? 1 : 0; });
// clang-format on

namespace zambrik {
namespace {

// A DOS path holds a directory or a drive where it holds one of these; the
// page's storage has neither.
bool NamesADirectory(std::string_view name) {
  return name.find_first_of("\\/:") != std::string_view::npos;
}

}  // namespace

FileError BrowserFiles::Begin(std::string_view name, OutputFileId* id) {
  if (NamesADirectory(name)) return FileError::kPathNotFound;
  if (page_has_storage() == 0) return FileErrorOf(PageStore::kNoStorage);
  *id = output_files_.Begin(name);
  return FileError::kNone;
}

FileError BrowserFiles::Write(OutputFileId id, std::string_view bytes) {
  OutputFiles::File* file = output_files_.Find(id);
  if (file == nullptr) return FileError::kPathFileAccessError;
  file->content += bytes;
  return FileError::kNone;
}

FileError BrowserFiles::Commit(OutputFileId id) {
  OutputFiles::File* file = output_files_.Find(id);
  if (file == nullptr) return FileError::kPathFileAccessError;
  const std::string name = EncodeUtf8(file->name);
  const std::string text = EncodeUtf8(file->content);
  const auto stored = static_cast<PageStore>(
      page_store_file(name.c_str(), file->content.data(),
                      static_cast<int>(file->content.size()), text.data(),
                      static_cast<int>(text.size())));
  output_files_.Release(file);
  return FileErrorOf(stored);
}

void BrowserFiles::Abandon(OutputFileId id) {
  if (OutputFiles::File* file = output_files_.Find(id)) {
    output_files_.Release(file);
  }
}

}  // namespace zambrik
