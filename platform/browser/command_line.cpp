#include "platform/browser/command_line.h"

#include "platform/cmdline.h"
#include "platform/utf8.h"

namespace zambrik {

std::string CommandTailOfPageArguments(int argc, const char* const* argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += DecodeUtf8(argv[i]);
  }
  return tail;
}

std::string CmdlineEntryOfPageArguments(int argc, const char* const* argv) {
  std::string entry(kCmdlineEntryStart);
  entry += argc > 0 ? DecodeUtf8(argv[0]) : std::string("zambrik");
  const std::string tail = CommandTailOfPageArguments(argc, argv);
  if (argc > 1) {
    entry += ' ';
    entry += tail;
  }
  return entry;
}

}  // namespace zambrik
