#include "platform/output_files.h"

#include <cstddef>

namespace zambrik {

OutputFileId OutputFiles::Begin(std::string_view name) {
  std::size_t slot = 0;
  while (slot < files_.size() && !files_[slot].name.empty()) ++slot;
  if (slot == files_.size()) files_.emplace_back();
  files_[slot] = File{std::string(name), std::string()};
  return static_cast<OutputFileId>(slot);
}

OutputFiles::File* OutputFiles::Find(OutputFileId id) {
  if (id < 0 || static_cast<std::size_t>(id) >= files_.size() ||
      files_[static_cast<std::size_t>(id)].name.empty()) {
    return nullptr;
  }
  return &files_[static_cast<std::size_t>(id)];
}

}  // namespace zambrik
