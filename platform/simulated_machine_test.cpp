/*
 * Checks the tick-driven machine by scripting keys, input and faults, calling its methods directly
 * and reading back the waits, the ticks, the status and the files. Files are real ones, in a
 * scratch directory made for each machine and removed with it, so tests do not meet each other's
 * files. Runs that end are caught as ProgramExit inside the test, after which the machine can
 * still be examined.
 */
#include "platform/simulated_machine.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

namespace zambrik {
namespace {

TEST(SimulatedMachineWaitTest, KeyArrivingMidWaitEndsIt) {
  SimulatedMachine machine;
  machine.keys = {{40, "a"}};
  // The argument is a length in ticks, counted from the start of the wait, not a time on the
  // clock.
  machine.WaitTicks(91);
  ASSERT_EQ(machine.waits.size(), 1u);
  EXPECT_EQ(machine.waits[0].asked, 91);
  EXPECT_EQ(machine.waits[0].lasted, 40);
  EXPECT_EQ(machine.ticks, 40);
}

TEST(SimulatedMachineWaitTest, KeyAlreadyWaitingDoesNotEndIt) {
  // The key that ended the first wait is still in the buffer when the second
  // begins, and so is one typed before any wait.
  SimulatedMachine machine;
  machine.keys = {{0, "a"}, {40, "b"}};
  machine.WaitTicks(91);
  // This wait starts at tick 40 and finds both keys already there, so it runs its full length to
  // 40 + 91 = 131.
  machine.WaitTicks(91);
  ASSERT_EQ(machine.waits.size(), 2u);
  EXPECT_EQ(machine.waits[0].lasted, 40);
  EXPECT_EQ(machine.waits[1].lasted, 91);
  EXPECT_EQ(machine.ticks, 131);
}

TEST(SimulatedMachineWaitTest, KeyAtTheLastTickLeavesTheFullWait) {
  SimulatedMachine machine;
  machine.keys = {{91, "a"}, {200, "b"}};
  machine.WaitTicks(91);
  EXPECT_EQ(machine.waits[0].lasted, 91);
  // The key came as the wait ran out; it is waiting now, so the next wait
  // runs on to the later key.
  machine.WaitTicks(0);
  // From tick 91 to the key at 200 is 109 ticks.
  EXPECT_EQ(machine.waits[1].lasted, 109);
}

TEST(SimulatedMachineWaitTest, UnlimitedWaitLastsUntilAKey) {
  SimulatedMachine machine;
  machine.keys = {{500, "a"}};
  // Asking for 0 ticks sets no limit, so the key at 500 decides the length.
  machine.WaitTicks(0);
  EXPECT_EQ(machine.waits[0].asked, 0);
  EXPECT_EQ(machine.waits[0].lasted, 500);
}

TEST(SimulatedMachineKeyPromptTest, DiscardsKeysTypedAhead) {
  SimulatedMachine machine;
  machine.keys = {{0, "x"}, {50, "y"}};
  // The key at tick 0 is thrown away unseen, and the prompt ends with the one at 50.
  machine.AwaitKeyPress();
  EXPECT_EQ(machine.key_prompts, 1);
  EXPECT_EQ(machine.ticks, 50);
}

TEST(SimulatedMachineInputTest, GivesEachByteThenMinusOne) {
  SimulatedMachine machine;
  machine.input = "a\xFF";
  EXPECT_EQ(machine.ReadInputByte(), 'a');
  // Must be 255, which a signed char would turn into the -1 of the end.
  EXPECT_EQ(machine.ReadInputByte(), 0xFF);
  EXPECT_EQ(machine.ReadInputByte(), -1);
  EXPECT_EQ(machine.ReadInputByte(), -1);
}

TEST(SimulatedMachineExitTest, ThrowsTheStatusAndRecordsIt) {
  SimulatedMachine machine;
  // Stays -1 if Exit comes back without throwing, which the check below would then report.
  int status = -1;
  try {
    machine.Exit(76);
  } catch (const ProgramExit& exit) {
    status = exit.status;
  }
  EXPECT_EQ(status, 76);
  EXPECT_EQ(machine.exit_status, 76);
}

TEST(SimulatedMachineExitTest, AbandonsUnfinishedFiles) {
  SimulatedMachine machine;
  machine.WriteFile("log.txt", "old");
  OutputFileId id = -1;
  ASSERT_TRUE(machine.BeginOutputFile("log.txt", &id).ok());
  ASSERT_TRUE(machine.WriteOutputFile(id, "new").ok());
  try {
    machine.Exit(6);
  } catch (const ProgramExit&) {
  }
  EXPECT_EQ(machine.ReadFile("log.txt"), "old");
  // The exact list also shows that no temporary file is left beside the old one.
  EXPECT_EQ(machine.ListDirectory(), std::vector<std::string>{"log.txt"});
}

TEST(SimulatedMachineFilesTest, FaultsAreMetAtTheirStep) {
  SimulatedMachine machine;
  machine.open_error = ENOSPC;
  OutputFileId id = -1;
  FileStatus status = machine.BeginOutputFile("a.txt", &id);
  EXPECT_EQ(status.error, ENOSPC);
  // The step lets a caller tell a failed opening from a failed write, even where the errno is the
  // same.
  EXPECT_NE(status.step, FileStep::kWrite);

  // Each fault is cleared before the next is set, so only one applies at a time.
  machine.open_error = 0;
  machine.write_error = EIO;
  ASSERT_TRUE(machine.BeginOutputFile("a.txt", &id).ok());
  status = machine.WriteOutputFile(id, "x");
  EXPECT_EQ(status.error, EIO);
  EXPECT_EQ(status.step, FileStep::kWrite);

  machine.write_error = 0;
  machine.short_write = true;
  // The id from the last begin still serves, as the scripted write fault returned without touching
  // the file.
  status = machine.WriteOutputFile(id, "x");
  EXPECT_TRUE(status.short_write);
  // A short write carries no errno of its own here, yet it has to count as a failure.
  EXPECT_FALSE(status.ok());
}

TEST(SimulatedMachineFilesTest, ScratchDirectory) {
  SimulatedMachine machine;
  EXPECT_EQ(machine.ReadFile("missing.txt"), "");
  EXPECT_FALSE(machine.FileExists("missing.txt"));
  machine.WriteFile("b.txt", "2");
  machine.WriteFile("a.txt", "1\r\n");
  EXPECT_TRUE(machine.FileExists("a.txt"));
  // The file is written and read in binary, so the carriage return is kept.
  EXPECT_EQ(machine.ReadFile("a.txt"), "1\r\n");
  EXPECT_EQ(machine.ListDirectory(),
            (std::vector<std::string>{"a.txt", "b.txt"}));
}

TEST(SimulatedMachineFilesTest, ScratchDirectoryGoesWithTheMachine) {
  std::string directory;
  {
    SimulatedMachine machine;
    directory = machine.directory();
    machine.WriteFile("a.txt", "1");
    // A directory with a file inside makes sure that the removal goes down into subdirectories.
    ASSERT_EQ(::mkdir((directory + "/sub").c_str(), 0755), 0);
    machine.WriteFile("sub/b.txt", "2");
    // An output file left unfinished, its fresh file still there.
    OutputFileId id = -1;
    ASSERT_TRUE(machine.BeginOutputFile("c.txt", &id).ok());
  }
  // The machine was destroyed at the end of the block above, so its directory must be gone by now.
  EXPECT_NE(::access(directory.c_str(), F_OK), 0);
  // ENOENT shows that the path no longer exists, and not merely that it could not be reached.
  EXPECT_EQ(errno, ENOENT);
}

TEST(SimulatedMachineFilesTest, EachMachineHasItsOwnDirectory) {
  SimulatedMachine first;
  SimulatedMachine second;
  EXPECT_NE(first.directory(), second.directory());
  first.WriteFile("a.txt", "1");
  EXPECT_FALSE(second.FileExists("a.txt"));
}

}  // namespace
}  // namespace zambrik
