#include "services/environment.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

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

}  // namespace
}  // namespace zambrik
