#include "console/result_output.h"

#include <cstdint>

#include "platform/cmdline.h"
#include "services/environment.h"

namespace zambrik {
namespace {

constexpr std::string_view kBannerName = "ZAMBRIK";
constexpr std::string_view kBannerJoin = "  Output also in ";
constexpr std::string_view kCmdlineLabel = "Cmdline=";
constexpr std::string_view kProgramSuffix = ".exe";
constexpr std::string_view kLogSuffix = ".txt";
constexpr char kQuote = '"';
/// What ends an unquoted program name: the blank, and the tab that a
/// Windows shell takes as one.
constexpr std::string_view kNameEnds = " \t";
constexpr std::string_view kDefaultLogFileName = "zambrik.txt";

/// How long the result stays on the screen, in seconds.
constexpr std::int32_t kResultWaitSeconds = 5;

}  // namespace

Text FindCmdlineValue(const Host& host) {
  // No stop at the end of the environment: past it every entry is empty,
  // until the service refuses index 256. The search converts no entry but
  // the one it finds, so a large environment costs little.
  const std::int16_t i = EnvironmentIndexHolding(host, kCmdlineMark);
  const Text entry = EnvironmentEntry(host, i);
  const std::size_t p = FindText(entry, "=");
  return MidText(entry, p + 1);
}

Text LogFileNameFromCommand(Text& command_line) {
  const Text lower = LowerCase(command_line);
  const std::size_t start = lower.find_first_not_of(kNameEnds);
  command_line = start == Text::npos ? Text() : lower.substr(start);

  // A quoted name is taken whole, blanks and ".exe" inside it included: the
  // way a program under a directory with a blank must be called. Without its
  // closing quote it is no quoted name, and the rule below keeps the quote,
  // which no DOS name can hold.
  const std::size_t closing = command_line.empty() || command_line[0] != kQuote
                                  ? Text::npos
                                  : command_line.find(kQuote, 1);
  if (closing != Text::npos) {
    Text name = command_line.substr(1, closing - 1);
    if (name.size() >= kProgramSuffix.size() &&
        name.compare(name.size() - kProgramSuffix.size(), kProgramSuffix.size(),
                     kProgramSuffix) == 0) {
      name.resize(name.size() - kProgramSuffix.size());
    }
    if (name.empty()) return Text();
    return name + Text(kLogSuffix);
  }

  std::size_t p = FindText(command_line, kProgramSuffix);
  if (p == 0) {
    const std::size_t end = command_line.find_first_of(kNameEnds);
    p = end == Text::npos ? 0 : end + 1;
  }
  if (p == 0) return Text();
  return MidText(command_line, 1, p - 1) + Text(kLogSuffix);
}

void EmitResult(RunServices& services, RunMode run_mode, Text& result_line) {
  result_line = TrimBoth(result_line);
  const Text cmdline_value = FindCmdlineValue(services.host());
  Text copy = cmdline_value;
  Text log_file_name = LogFileNameFromCommand(copy);
  if (log_file_name.empty()) log_file_name = Text(kDefaultLogFileName);
  const std::int16_t file_number = services.files().FreeFileNumber();

  if (static_cast<std::int16_t>(run_mode) > 0) {
    ConsoleService& console = services.console_service();
    console.PrintLine(Text(kBannerName) + Text(kBannerJoin) + log_file_name);
    if (run_mode == RunMode::kCommandTail) {
      // The environment is read again for this line, as it stands there.
      console.PrintLine(Text(kCmdlineLabel) +
                        FindCmdlineValue(services.host()));
    }
    console.PrintLine(result_line);
    console.WaitSeconds(kResultWaitSeconds);
  }

  FileTable& files = services.files();
  files.OpenForOutput(log_file_name, file_number);
  files.PrintLineToFile(file_number, result_line);
  files.CloseFile(file_number);
  services.EndProgram();
}

}  // namespace zambrik
