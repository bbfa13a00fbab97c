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

Text TrimBoth(const Text& text) { return TrimBlanks(text); }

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

void EmitResult(Runtime& runtime, const ProgramState& state,
                Text& result_line) {
  result_line = TrimBoth(result_line);
  const Text cmdline_value = FindCmdlineValue(runtime.host());
  Text copy = cmdline_value;
  Text log_file_name = LogFileNameFromCommand(copy);
  if (log_file_name.empty()) log_file_name = Text(kDefaultLogFileName);
  const std::int16_t file_number = runtime.files().FreeFileNumber();

  if (static_cast<std::int16_t>(state.run_mode) > 0) {
    Console& console = runtime.console();
    console.PrintLine(Text(kBannerName) + Text(kBannerJoin) + log_file_name);
    if (state.run_mode == RunMode::kCommandTail) {
      // The environment is read again for this line, as it stands there.
      console.PrintLine(Text(kCmdlineLabel) + FindCmdlineValue(runtime.host()));
    }
    console.PrintLine(result_line);
    console.WaitSeconds(kResultWaitSeconds);
  }

  FileTable& files = runtime.files();
  files.OpenForOutput(log_file_name, file_number);
  files.PrintLineToFile(file_number, result_line);
  files.CloseFile(file_number);
  runtime.EndProgram();
}

}  // namespace zambrik
