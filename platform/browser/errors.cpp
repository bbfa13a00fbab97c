#include "platform/browser/errors.h"

namespace zambrik {

FileError FileErrorOf(PageStore stored) {
  switch (stored) {
    case PageStore::kStored:
      return FileError::kNone;
    case PageStore::kFull:
      return FileError::kDiskFull;
    case PageStore::kNoStorage:
      break;
  }
  return FileError::kPathFileAccessError;
}

}  // namespace zambrik
