#include "services/environment.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "errors/error_code.h"
#include "errors/stop_testing.h"
#include "platform/simulated/machine.h"

namespace zambrik {
namespace {

class EnvironmentEntryTest : public testing::Test {
 protected:
  void SetUp() override {
    machine_.environment = {
        "COMSPEC=C:\\COMMAND.COM",
        // Blanks and further "=" are part of the stored text.
        "ODD= a = b ",
        "CMDLINE=C:\\TOOLS\\ZAMBRIK.EXE 3+4",
        "NAME=J\x81rgen",
    };
  }

  SimulatedMachine machine_;
};

TEST_F(EnvironmentEntryTest, WholeEntryAsStored) {
  const struct {
    std::int16_t index;
    std::string expected;
  } cases[] = {
      {1, "COMSPEC=C:\\COMMAND.COM"},
      {2, "ODD= a = b "},
      {3, "CMDLINE=C:\\TOOLS\\ZAMBRIK.EXE 3+4"},
      // Code page 437, as the host gives it.
      {4, "NAME=J\x81rgen"},
      // Past the last entry, up to 255: the empty text, no stop.
      {5, ""},
      {255, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    Text entry;
    EXPECT_EQ(StopCodeOf([&] { entry = EnvironmentEntry(machine_, c.index); }),
              std::nullopt);
    EXPECT_EQ(entry, c.expected);
  }
}

TEST_F(EnvironmentEntryTest, IndexOutsideOneTo255StopsWith5) {
  // 256 is what the search for "CMDLINE" asks for after the last entry.
  for (const std::int16_t index : {0, -1, 256, -32768, 32767}) {
    SCOPED_TRACE(index);
    EXPECT_EQ(StopCodeOf([&] { EnvironmentEntry(machine_, index); }),
              ErrorCode::kIllegalFunctionCall);
  }
}

TEST(EnvironmentEntryLimitTest, Entry255ExistsButNot256) {
  // A long environment does not lift the limit.
  SimulatedMachine machine;
  for (int i = 1; i <= 300; ++i)
    machine.environment.push_back("V" + std::to_string(i) + "=x");
  EXPECT_EQ(EnvironmentEntry(machine, 255), "V255=x");
  EXPECT_EQ(StopCodeOf([&] { EnvironmentEntry(machine, 256); }),
            ErrorCode::kIllegalFunctionCall);
}

/// An environment of `count` entries "V1=x" to "V<count>=x", with `entry`
/// in place of entry `at` (from 1) when `at` is not 0.
std::vector<std::string> LongEnvironment(int count, int at = 0,
                                         const std::string& entry = "") {
  std::vector<std::string> environment;
  for (int i = 1; i <= count; ++i) {
    environment.push_back(i == at ? entry : "V" + std::to_string(i) + "=x");
  }
  return environment;
}

// The search asks for no entry but the one it finds, and its rules are those
// of asking for entries 1, 2, ... until one holds the word: the first that
// holds it anywhere, in exact case; none among the first 255 is error 5.
TEST(EnvironmentIndexHoldingTest, FirstOfTheFirst255ThatHoldsTheWord) {
  const struct {
    const char* name;
    std::vector<std::string> environment;
    std::optional<std::int16_t> index;  // nothing: error 5
  } kCases[] = {
      {"in the name", {"A=1", "CMDLINE=x", "CMDLINE=y"}, 2},
      {"in a value, before the name", {"PATH=C:\\CMDLINE", "CMDLINE=x"}, 1},
      {"in the middle", {"XCMDLINEY"}, 1},
      {"not in lower case", {"cmdline=x", "Cmdline=y"}, std::nullopt},
      {"no environment", {}, std::nullopt},
      {"entry 255", LongEnvironment(300, 255, "CMDLINE=x"), 255},
      {"entry 256 is past the service's reach",
       LongEnvironment(300, 256, "CMDLINE=x"), std::nullopt},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    SimulatedMachine machine;
    machine.environment = c.environment;
    std::int16_t index = 0;
    const std::optional<ErrorCode> stop = StopCodeOf(
        [&] { index = EnvironmentIndexHolding(machine, "CMDLINE"); });
    if (c.index.has_value()) {
      EXPECT_EQ(stop, std::nullopt);
      EXPECT_EQ(index, *c.index);
    } else {
      EXPECT_EQ(stop, ErrorCode::kIllegalFunctionCall);
    }
  }
}

TEST(EnvironmentValueTest, TheFirstEntryOfTheName) {
  const struct {
    const char* name;
    std::vector<std::string> environment;
    std::optional<Text> value;
  } kCases[] = {
      {"the value", {"A=1", "ZAMBRIK_WAIT=0"}, Text("0")},
      {"an empty value", {"ZAMBRIK_WAIT="}, Text()},
      {"the value as it stands", {"ZAMBRIK_WAIT= 0=1 "}, Text(" 0=1 ")},
      {"the first of two", {"ZAMBRIK_WAIT=1", "ZAMBRIK_WAIT=0"}, Text("1")},
      // The name must stand at the start, whole, in exact case.
      {"inside another entry", {"X=ZAMBRIK_WAIT=0"}, std::nullopt},
      {"a longer name", {"XZAMBRIK_WAIT=0", "ZAMBRIK_WAITS=0"}, std::nullopt},
      {"in lower case", {"zambrik_wait=0"}, std::nullopt},
      {"without =", {"ZAMBRIK_WAIT"}, std::nullopt},
      {"after one that holds it",
       {"X=ZAMBRIK_WAIT=1", "ZAMBRIK_WAIT=0"},
       Text("0")},
      {"none", {"PATH=/bin"}, std::nullopt},
      // Not bound to the 255 entries of EnvironmentEntry.
      {"beyond entry 255", LongEnvironment(300, 290, "ZAMBRIK_WAIT=0"),
       Text("0")},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    SimulatedMachine machine;
    machine.environment = c.environment;
    EXPECT_EQ(EnvironmentValue(machine, "ZAMBRIK_WAIT"), c.value);
  }
}

}  // namespace
}  // namespace zambrik
