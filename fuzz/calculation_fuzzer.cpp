// The calculation alone, and the number texts it is built from.
//
// The first byte chooses:
//   even  the rest is a command (code page 437 bytes): parsed, evaluated and
//         made into its result line, as a run does between the command tail
//         and EmitResult ("?", which shows the operator list and ends the
//         run, is left out). It gives a line, which shows its result after
//         an "=" unless the command has no word, or stops with an error of
//         the calculation: 5, 6, 11 or 13.
//   odd   8 bytes of a double, 2 of a 16-bit and 4 of a 32-bit integer (as
//         the machine stores them), then a text:
//         - NumberText of a finite double has 2 to 23 characters, a blank or
//           "-" first, and reads back within its 16 digits;
//         - IntegerText reads back exactly;
//         - HexText is 1 to 8 upper-case hexadecimal digits, and a
//           non-negative value reads back from "&H" digits "&";
//         - the text read as a number gives a finite value or stops with 6
//           or 13.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

#include "core/evaluation.h"
#include "core/operator_table.h"
#include "core/parser.h"
#include "errors/stop_testing.h"
#include "platform/simulated/machine.h"
#include "services/number_text.h"
#include "services/run_services.h"

namespace zambrik {
namespace {

[[noreturn]] void Fault(const char* what, const std::string& detail) {
  std::fprintf(stderr, "calculation_fuzzer: %s: '%s'\n", what, detail.c_str());
  std::abort();
}

template <typename T>
T Take(const std::uint8_t*& data) {
  T value;
  std::memcpy(&value, data, sizeof value);
  data += sizeof value;
  return value;
}

void Calculate(const Text& command) {
  // The calculation touches no part of the machine but its own state; one
  // machine serves every input.
  static SimulatedMachine machine;
  RunServices services(machine);
  ProgramState state;
  state.run_mode = RunMode::kCommandTail;
  BuildOperatorTable(state.operator_table);
  Text text = command;
  Text line;
  const std::optional<ErrorCode> stopped = StopCodeOf([&] {
    ParseCommand(text, state.operator_table, state.command);
    if (state.command.operator_index ==
        static_cast<std::int16_t>(Operator::kOperatorList)) {
      return;
    }
    line = EvaluateCommand(services, state, text);
  });
  // Every line but the empty one shows its result after an "=".
  if (!stopped && state.command.operator_index != 0 &&
      state.command.operator_index !=
          static_cast<std::int16_t>(Operator::kOperatorList) &&
      line.find('=') == Text::npos) {
    Fault("the result line has no result", line);
  }
  if (stopped && *stopped != ErrorCode::kIllegalFunctionCall &&
      *stopped != ErrorCode::kOverflow &&
      *stopped != ErrorCode::kDivisionByZero &&
      *stopped != ErrorCode::kTypeMismatch) {
    Fault("the calculation stopped with an unexpected error", command);
  }
}

void NumberTexts(const std::uint8_t* data, std::size_t size) {
  const double x = Take<double>(data);
  const auto small = Take<std::int16_t>(data);
  const auto whole = Take<std::int32_t>(data);
  const Text rest(reinterpret_cast<const char*>(data), size);

  if (std::isfinite(x)) {
    const Text text = NumberText(x);
    if (text.size() < 2 || text.size() > 23 ||
        (text[0] != ' ' && text[0] != '-')) {
      Fault("NumberText has the wrong form", text);
    }
    if (std::fabs(x) < 1e308) {
      double back = 0;
      if (StopCodeOf([&] { back = NumberPrefixValue(text); })) {
        Fault("NumberText does not read back", text);
      }
      const double allowed = std::fmax(
          1e-15 * std::fabs(x), 2 * std::numeric_limits<double>::denorm_min());
      if (!(std::fabs(back - x) <= allowed)) {
        Fault("NumberText reads back as another number", text);
      }
    }
  }

  const Text integer = IntegerText(small);
  double integer_back = 0;
  if (StopCodeOf([&] { integer_back = NumberPrefixValue(integer); }) ||
      integer_back != small) {
    Fault("IntegerText does not read back", integer);
  }

  const Text hex = HexText(whole);
  if (hex.empty() || hex.size() > 8 ||
      hex.find_first_not_of("0123456789ABCDEF") != Text::npos) {
    Fault("HexText has the wrong form", hex);
  }
  if (whole >= 0) {
    double hex_back = 0;
    if (StopCodeOf([&] { hex_back = NumberPrefixValue("&H" + hex + "&"); }) ||
        hex_back != whole) {
      Fault("HexText does not read back", hex);
    }
  }

  double value = 0;
  const std::optional<ErrorCode> stopped =
      StopCodeOf([&] { value = NumberPrefixValue(rest); });
  if (stopped ? *stopped != ErrorCode::kOverflow &&
                    *stopped != ErrorCode::kTypeMismatch
              : !std::isfinite(value)) {
    Fault("a number text gives no finite value nor error 6 or 13", rest);
  }
}

}  // namespace
}  // namespace zambrik

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size == 0) return 0;
  const bool numbers = (data[0] & 1) != 0;
  ++data;
  --size;
  if (!numbers) {
    zambrik::Calculate(
        zambrik::Text(reinterpret_cast<const char*>(data), size));
    return 0;
  }
  constexpr std::size_t kFixed =
      sizeof(double) + sizeof(std::int16_t) + sizeof(std::int32_t);
  if (size < kFixed) return -1;
  zambrik::NumberTexts(data, size - kFixed);
  return 0;
}
