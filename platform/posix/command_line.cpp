#include "platform/posix/command_line.h"

#include <cstring>

namespace zambrik {
namespace {

/// What the program looks for in every entry; the host looks for the same.
constexpr char kCmdlineMark[] = "CMDLINE";
constexpr char kEntryStart[] = "CMDLINE=";

}  // namespace

std::optional<std::string> CmdlineEntryToAdd(int argc, const char* const* argv,
                                             const char* const* envp) {
  for (const char* const* entry = envp; entry != nullptr && *entry != nullptr;
       ++entry) {
    if (std::strstr(*entry, kCmdlineMark) != nullptr) return std::nullopt;
  }
  std::string added = kEntryStart;
  if (argc > 0 && argv[0] != nullptr) added += argv[0];
  for (int i = 1; i < argc; ++i) {
    added += ' ';
    added += argv[i];
  }
  return added;
}

}  // namespace zambrik
