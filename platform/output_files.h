#pragma once

// The output files a host holds in memory until their commit: each new file
// takes a slot, whose number is its OutputFileId, and gives it back at its
// commit or abandonment.

#include <string>
#include <string_view>
#include <vector>

#include "platform/host.h"

namespace zambrik {

class OutputFiles {
 public:
  struct File {
    std::string name;  // empty: the slot is free
    std::string content;
  };

  /// Takes the first free slot for a new, empty file of this name.
  OutputFileId Begin(std::string_view name);
  /// The file in this slot, or null where the slot is free or unknown.
  File* Find(OutputFileId id);
  /// Frees the slot of this file.
  void Release(File* file) { *file = File{}; }
  /// Frees every slot, as at the end of the process.
  void Clear() { files_.clear(); }

 private:
  std::vector<File> files_;
};

}  // namespace zambrik
