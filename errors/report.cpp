#include "errors/report.h"

#include "errors/messages.h"
#include "platform/control_codes.h"

namespace zambrik {
namespace {

/// The module name, padded to eight characters; written whole.
constexpr std::string_view kModuleName = "ZAMBRIK ";

/// The program's line table holds one pair, line 450 at the final end step,
/// which lies before every routine that can fail, so the line lookup always
/// finds it.
constexpr std::uint16_t kReportedLine = 450;

constexpr std::uint16_t kStartUpClass = 0x9800;
constexpr std::uint16_t kNoLineClass = 0x9400;
constexpr std::uint16_t kUnreportable = kNumberedMessageBase + 0xFF;

std::string_view TextOf(std::uint16_t key) {
  return MessageText(key).value_or(std::string_view());
}

void AppendHex4(std::string& out, std::uint16_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  for (int shift = 12; shift >= 0; shift -= 4)
    out += kDigits[(value >> shift) & 0xF];
}

}  // namespace

std::string ReportText(ErrorCode code, FailurePosition position) {
  const std::uint16_t value = CodeValue(code);
  std::string out(kLineEnd);
  out += MessageText(MessageKey(value)).value_or(TextOf(kUnreportable));
  if (value < kStartUpClass) {
    if (value < kNoLineClass) out += TextOf(CodeValue(ErrorCode::kIn));
    out += TextOf(CodeValue(ErrorCode::kLine));
    out += std::to_string(kReportedLine);
    out += TextOf(CodeValue(ErrorCode::kOf));
    out += TextOf(CodeValue(ErrorCode::kModule));
    out += kModuleName;
    out += TextOf(CodeValue(ErrorCode::kAtAddress));
    AppendHex4(out, position.segment);
    out += ':';
    AppendHex4(out, position.offset);
  }
  out += kLineEnd;
  return out;
}

std::string KeyPromptText() {
  std::string out(kLineEnd);
  out += TextOf(CodeValue(ErrorCode::kKeyPrompt));
  return out;
}

bool StopAsksForKey(ErrorCode code) {
  const std::uint16_t value = CodeValue(code);
  return value != 0 && value < kStartUpClass;
}

int StopExitStatus(ErrorCode code) {
  const std::uint16_t value = CodeValue(code);
  return (value >= 1 && value <= 255) ? value : 255;
}

std::string BaseLayerReportText(std::uint8_t n) {
  std::string out(TextOf(kBaseLayerMessageBase + 0xFF));
  out += TextOf(std::uint16_t(kBaseLayerMessageBase + n));
  return out;
}

}  // namespace zambrik
