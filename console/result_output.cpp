#include "console/result_output.h"

#include <cstdint>

#include "services/environment.h"

namespace zambrik {
namespace {

constexpr std::string_view kBannerName = "ZAMBRIK";
constexpr std::string_view kBannerJoin = "  Output also in ";
constexpr std::string_view kCmdlineLabel = "Cmdline=";
constexpr std::string_view kCmdlineMark = "CMDLINE";
constexpr std::string_view kProgramSuffix = ".exe";
constexpr std::string_view kLogSuffix = ".txt";
constexpr std::string_view kDefaultLogFileName = "zambrik.txt";

/// How long the result stays on the screen, in seconds.
constexpr std::int32_t kResultWaitSeconds = 5;

}  // namespace

Text FindCmdlineValue(const Host& host) {
  // No stop at the end of the environment: past it every entry is empty,
  // until the service refuses index 256.
  std::int16_t i = 0;
  Text entry;
  do {
    ++i;
    entry = EnvironmentEntry(host, i);
  } while (FindText(entry, kCmdlineMark) == 0);
  entry = EnvironmentEntry(host, i);
  const std::size_t p = FindText(entry, "=");
  return MidText(entry, p + 1);
}

Text LogFileNameFromCommand(Text& command_line) {
  command_line = TrimLeading(LowerCase(command_line));
  std::size_t p = FindText(command_line, kProgramSuffix);
  if (p == 0) p = FindText(command_line, " ");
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
    Console& console = services.console();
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
