#include "platform/posix/command_line.h"

#include <cstring>

#include "platform/cmdline.h"
#include "platform/utf8.h"

namespace zambrik {
namespace {

constexpr char kQuote = '"';
/// What ends a program's name that is not quoted, in a Windows command line
/// as in the program's rule for the LogFile's name.
constexpr char kNameEnds[] = " \t";

}  // namespace

std::string CmdlineEntryOfArguments(int argc, const char* const* argv) {
  std::string added(kCmdlineEntryStart);
  if (argc > 0 && argv[0] != nullptr) {
    // Quoted as a Windows command line holds such a name, so that the
    // program takes it whole and logs beside it. A name with a double quote
    // of its own cannot be quoted, since its quote would end it early and
    // the log would go elsewhere: it goes as typed, and the program finds
    // the quote in the log's name, which no DOS name may hold.
    const bool quoted = std::strpbrk(argv[0], kNameEnds) != nullptr &&
                        std::strchr(argv[0], kQuote) == nullptr;
    if (quoted) added += kQuote;
    added += argv[0];
    if (quoted) added += kQuote;
  }
  for (int i = 1; i < argc; ++i) {
    added += ' ';
    added += argv[i];
  }
  return added;
}

std::string CommandTailOfArguments(std::size_t count,
                                   const char* const* arguments) {
  // A blank breaks off any UTF-8 sequence, so each argument is decoded on
  // its own.
  std::string tail;
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) tail += ' ';
    AppendDecodedUtf8(tail, arguments[i]);
  }
  return tail;
}

}  // namespace zambrik
