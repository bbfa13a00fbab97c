#include "platform/simulated/machine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zambrik {
namespace {

// One unit of the clock is a nanosecond. Tests that use bare numbers such as 40 and 91 depend only
// on their order and differences.
constexpr MonotonicTime kMillisecond = 1000000;

constexpr PcKey kA = CharacterKey('a');
constexpr PcKey kB = CharacterKey('b');

/// Runs `action` on `machine`; gives the exit status it ended the run with,
/// or -1 when it came back.
template <typename Action>
int EndOf(SimulatedMachine& machine, Action&& action) {
  try {
    action();
  } catch (const ProgramExit& exit) {
    // The status must already be stored when the exception gets here, so the field and the
    // exception have to agree for every ended run.
    EXPECT_EQ(exit.status, machine.exit_status);
    return exit.status;
  }
  // Cannot be mistaken for kNoMoreKeys, which is -2, nor for the statuses 76 and 6 used below.
  return -1;
}

// --- Waits
// ---------------------------------------------------------------------

TEST(SimulatedMachineWaitTest, KeyArrivingMidWaitEndsIt) {
  SimulatedMachine machine;
  machine.keys = {{40 * kMillisecond, kA}};
  // The argument is a point on the clock, not a length; the two agree here because the clock
  // starts at 0. The key at 40 ms comes before the deadline at 91 ms, so the clock stops at 40 ms.
  machine.WaitForNewKey(91 * kMillisecond);
  ASSERT_EQ(machine.waits.size(), 1u);
  EXPECT_EQ(machine.waits[0].asked, 91 * kMillisecond);
  EXPECT_EQ(machine.waits[0].lasted, 40 * kMillisecond);
  EXPECT_EQ(machine.now, 40 * kMillisecond);
  // The key stays for whoever reads next.
  PcKey key;
  ASSERT_TRUE(machine.ReadKey(&key));
  EXPECT_EQ(key, kA);
}

TEST(SimulatedMachineWaitTest, KeyAlreadyWaitingDoesNotEndIt) {
  // The key that ended the first wait is still there when the second
  // begins, and so is one typed before any wait.
  SimulatedMachine machine;
  machine.keys = {{0, kA}, {40, kB}};
  // At time 0 the first key has already arrived, so only the one at 40 can end this wait. The
  // second wait starts at 40 with its deadline at 131; no later key is scripted, so it lasts the
  // full 91.
  machine.WaitForNewKey(machine.Now() + 91);
  machine.WaitForNewKey(machine.Now() + 91);
  ASSERT_EQ(machine.waits.size(), 2u);
  EXPECT_EQ(machine.waits[0].lasted, 40);
  EXPECT_EQ(machine.waits[1].lasted, 91);
  EXPECT_EQ(machine.now, 131);
}

TEST(SimulatedMachineWaitTest, KeyAtTheDeadlineLeavesTheFullWait) {
  SimulatedMachine machine;
  machine.keys = {{91, kA}, {200, kB}};
  // Key and deadline fall on the same time, so the wait lasts 91 whichever of them is taken to end
  // it.
  machine.WaitForNewKey(91);
  EXPECT_EQ(machine.waits[0].lasted, 91);
  // The key came as the wait ran out; it is waiting now, so the next wait
  // runs on to the later key.
  machine.WaitForNewKey(kNoDeadline);
  // Without a limit the record holds the marker itself, not a length worked out from the current
  // time.
  EXPECT_EQ(machine.waits[1].asked, kNoDeadline);
  // The wait began at 91 and the later key comes at 200: 200 - 91 = 109.
  EXPECT_EQ(machine.waits[1].lasted, 109);
}

TEST(SimulatedMachineWaitTest, TimedWaitWithoutKeysRunsToItsDeadline) {
  SimulatedMachine machine;
  // An empty script does not end the run as long as there is a deadline to jump to.
  machine.WaitForNewKey(500);
  EXPECT_EQ(machine.now, 500);
  EXPECT_EQ(machine.waits[0].lasted, 500);
}

// A wait that only a key can end, when no scripted key is left to come,
// would never end: every such wait ends the run alike.
TEST(SimulatedMachineWaitTest, WaitsThatNothingCanEndEndTheRun) {
  // Lambdas without captures convert to plain function pointers, which lets three different waits
  // share one table and the same two checks.
  const struct {
    const char* what;
    void (*wait)(SimulatedMachine&);
  } cases[] = {
      {"a wait for a key press without a limit",
       [](SimulatedMachine& m) { m.WaitForNewKey(kNoDeadline); }},
      {"a wait for a key", [](SimulatedMachine& m) { m.WaitForKey(); }},
      {"a rest of the key poll",
       [](SimulatedMachine& m) { m.WaitBrieflyForKey(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    {
      // This machine has no script at all; the block keeps it apart from the second one, which has
      // the same name.
      SimulatedMachine machine;
      EXPECT_EQ(EndOf(machine, [&] { c.wait(machine); }), kNoMoreKeys);
    }
    // The keys have run out: the one there was is taken.
    SimulatedMachine machine;
    machine.keys = {{5, kA}};
    // Moving the clock by hand past the key's time makes the key arrive without a wait, so ReadKey
    // can take it and leave the script used up.
    machine.now = 10;
    PcKey key;
    ASSERT_TRUE(machine.ReadKey(&key));
    EXPECT_EQ(EndOf(machine, [&] { c.wait(machine); }), kNoMoreKeys);
    // Ending the run must not move the clock: it neither goes back to the time of the used key at
    // 5 nor jumps ahead.
    EXPECT_EQ(machine.now, 10);
  }
}

TEST(SimulatedMachineWaitTest, WaitForKeyAndRestJumpToTheNextKey) {
  SimulatedMachine machine;
  machine.keys = {{30, kA}, {70, kB}};
  // The wait moves the clock to the key's time but does not take the key, which is why the second
  // call finds it still waiting.
  EXPECT_TRUE(machine.WaitForKey());
  EXPECT_EQ(machine.now, 30);
  // A key waiting: no time passes.
  EXPECT_TRUE(machine.WaitForKey());
  machine.WaitBrieflyForKey();
  EXPECT_EQ(machine.now, 30);
  PcKey key;
  ASSERT_TRUE(machine.ReadKey(&key));
  EXPECT_EQ(key, kA);
  // The clock stands at 30 and the next key is due at 70, so there is nothing to read until the
  // rest below jumps ahead.
  EXPECT_FALSE(machine.ReadKey(&key));
  machine.WaitBrieflyForKey();
  EXPECT_EQ(machine.now, 70);
  ASSERT_TRUE(machine.ReadKey(&key));
  EXPECT_EQ(key, kB);
  // Only WaitForNewKey adds to the record; the other two waits move the clock without leaving a
  // trace there.
  EXPECT_TRUE(machine.waits.empty());
}

TEST(SimulatedMachineKeyTest, ReadKeyGivesTheKeysThatHaveArrived) {
  SimulatedMachine machine;
  // An extended key takes one entry in the script and comes back from one read, like a character
  // key.
  const PcKey left = ExtendedKey(ScanCode::kLeft);
  machine.keys = {{0, kA}, {0, left}, {20, kB}};
  PcKey key;
  ASSERT_TRUE(machine.ReadKey(&key));
  EXPECT_EQ(key, kA);
  ASSERT_TRUE(machine.ReadKey(&key));
  EXPECT_EQ(key, left);
  // The third key is due at 20 and the clock is still at 0: a read neither waits nor moves the
  // clock.
  EXPECT_FALSE(machine.ReadKey(&key));
  // A key counts as arrived when its time equals the clock, so 20 is enough and 21 is not needed.
  machine.now = 20;
  ASSERT_TRUE(machine.ReadKey(&key));
  EXPECT_EQ(key, kB);
}

TEST(SimulatedMachineKeyTest, DiscardDropsTheKeysTypedAhead) {
  SimulatedMachine machine;
  machine.keys = {{0, kA}, {0, kA}, {50, kB}};
  // One call drops both keys due at 0, and the count goes up by one for the call, not by two for
  // the keys. The key due at 50 has not arrived yet and must survive.
  machine.DiscardKeys();
  EXPECT_EQ(machine.discards, 1);
  PcKey key;
  EXPECT_FALSE(machine.ReadKey(&key));
  EXPECT_TRUE(machine.WaitForKey());
  EXPECT_EQ(machine.now, 50);
  ASSERT_TRUE(machine.ReadKey(&key));
  EXPECT_EQ(key, kB);
}

// --- Input, output, screen
// -------------------------------------------------------

TEST(SimulatedMachineInputTest, GivesEachByteThenMinusOne) {
  SimulatedMachine machine;
  machine.input = "a\xFF";
  EXPECT_EQ(machine.ReadInputByte(), 'a');
  // The byte has to come back as 255. Read through a signed char it would be -1 and look like the
  // end of the input.
  EXPECT_EQ(machine.ReadInputByte(), 0xFF);
  EXPECT_EQ(machine.ReadInputByte(), -1);
  // The end is lasting: reading on past it gives -1 again.
  EXPECT_EQ(machine.ReadInputByte(), -1);
}

TEST(SimulatedMachineScreenTest, CarriesOutTheChanges) {
  SimulatedMachine machine;
  machine.screen_rows = 3;
  machine.screen_width = 4;
  machine.start_cursor = {2, 3};
  // The size and the starting cursor must be set before this call, which lays out the cells from
  // them.
  const ScreenGeometry geometry = machine.StartScreen();
  EXPECT_EQ(geometry.rows, 3);
  EXPECT_EQ(geometry.width, 4);
  EXPECT_EQ(geometry.cursor.row, 2);
  EXPECT_EQ(geometry.cursor.column, 3);
  using Kind = ScreenChange::Kind;
  // Rows and columns count from 1. Byte 0x84 goes to column 4, the last cell of its row, so the
  // three blanks before it stay when the trailing blanks are cut.
  machine.DrawScreen({{Kind::kPut, 1, 1, 'a'},
                      {Kind::kPut, 2, 4, 0x84},
                      {Kind::kPut, 3, 1, 'z'},
                      {Kind::kBell}},
                     {3, 2});
  EXPECT_EQ(machine.ScreenRow(1), "a");
  EXPECT_EQ(machine.ScreenRow(2), "   \x84");
  EXPECT_EQ(machine.ScreenRow(3), "z");
  EXPECT_EQ(machine.bells, 1);
  // The cursor comes from the second argument, not from the last change: the last put was at row
  // 3, column 1, and the cursor stands at column 2.
  EXPECT_EQ(machine.cursor.row, 3);
  EXPECT_EQ(machine.cursor.column, 2);
  // The window is rows 1 and 2; the last row stays.
  machine.DrawScreen({{Kind::kScrollWindow}}, {2, 1});
  EXPECT_EQ(machine.ScreenRow(1), "   \x84");
  EXPECT_EQ(machine.ScreenRow(2), "");
  EXPECT_EQ(machine.ScreenRow(3), "z");
  // This scroll takes the last row along: 'z' moves from row 3 to row 2, and row 3 becomes blank.
  machine.DrawScreen({{Kind::kScrollScreen}}, {3, 1});
  EXPECT_EQ(machine.ScreenRow(1), "");
  EXPECT_EQ(machine.ScreenRow(2), "z");
  EXPECT_EQ(machine.ScreenRow(3), "");
  // The put in row 3 comes before the clear and still survives it, because the clear covers rows 1
  // and 2 only. The 'z' in row 2 goes.
  machine.DrawScreen({{Kind::kPut, 3, 1, 'y'}, {Kind::kClearWindow}}, {1, 1});
  EXPECT_EQ(machine.ScreenRow(2), "");
  EXPECT_EQ(machine.ScreenRow(3), "y");
}

TEST(SimulatedMachineEndProcessTest, ThrowsTheStatusAndRecordsIt) {
  SimulatedMachine machine;
  EXPECT_EQ(EndOf(machine, [&] { machine.EndProcess(76); }), 76);
  EXPECT_EQ(machine.exit_status, 76);
}

// --- Files
// ---------------------------------------------------------------------

// Nothing is encoded: the code page's bytes are kept as they are. (What
// every host does to an output file is host_contract_test.cpp's.)
TEST(SimulatedMachineFilesTest, CodePageBytesAreKeptAsTheyAre) {
  SimulatedMachine machine;
  OutputFileId id = -1;
  ASSERT_EQ(machine.BeginOutputFile("log.txt", &id), FileError::kNone);
  ASSERT_EQ(machine.WriteOutputFile(id, "ne"), FileError::kNone);
  ASSERT_EQ(machine.WriteOutputFile(id, "w\x84\xDB"), FileError::kNone);
  ASSERT_EQ(machine.CommitOutputFile(id), FileError::kNone);
  EXPECT_EQ(machine.ReadFile("log.txt"), "new\x84\xDB");
}

TEST(SimulatedMachineFilesTest, AbandonAndEndProcessLeaveTheOldContent) {
  SimulatedMachine machine;
  machine.WriteFile("log.txt", "old");
  OutputFileId first = -1;
  OutputFileId second = -1;
  ASSERT_EQ(machine.BeginOutputFile("log.txt", &first), FileError::kNone);
  // Two outputs are open at once: the first is given up by hand, the second is left for the end of
  // the run to drop.
  ASSERT_EQ(machine.BeginOutputFile("new.txt", &second), FileError::kNone);
  EXPECT_NE(first, second);
  ASSERT_EQ(machine.WriteOutputFile(first, "new"), FileError::kNone);
  machine.AbandonOutputFile(first);
  EXPECT_EQ(machine.ReadFile("log.txt"), "old");
  EXPECT_EQ(EndOf(machine, [&] { machine.EndProcess(6); }), 6);
  // The name new.txt must not show up, since its content was never committed.
  EXPECT_EQ(machine.FileNames(), std::vector<std::string>{"log.txt"});
}

TEST(SimulatedMachineFilesTest, FaultsAreMetAtTheirStep) {
  // `begin`, `write` and `commit` are the results expected of the three calls. The values after a
  // failing step are fillers, as the loop does not get that far.
  const struct {
    const char* what;
    FileFaults faults;
    bool exists;
    FileError begin;
    FileError write;
    FileError commit;
  } cases[] = {
      {"opening an existing file",
       {FileError::kPathFileAccessError, FileError::kNone, FileError::kNone,
        FileError::kNone},
       true,
       FileError::kPathFileAccessError,
       FileError::kNone,
       FileError::kNone},
      {"opening passes a missing file",
       {FileError::kPathFileAccessError, FileError::kNone, FileError::kNone,
        FileError::kNone},
       false,
       FileError::kNone,
       FileError::kNone,
       FileError::kNone},
      {"creating a missing file",
       {FileError::kNone, FileError::kTooManyFiles, FileError::kNone,
        FileError::kNone},
       false,
       FileError::kTooManyFiles,
       FileError::kNone,
       FileError::kNone},
      {"creating passes an existing file",
       {FileError::kNone, FileError::kTooManyFiles, FileError::kNone,
        FileError::kNone},
       true,
       FileError::kNone,
       FileError::kNone,
       FileError::kNone},
      {"writing",
       {FileError::kNone, FileError::kNone, FileError::kDiskFull,
        FileError::kNone},
       true,
       FileError::kNone,
       FileError::kDiskFull,
       FileError::kNone},
      {"committing",
       {FileError::kNone, FileError::kNone, FileError::kNone,
        FileError::kDeviceIoError},
       false,
       FileError::kNone,
       FileError::kNone,
       FileError::kDeviceIoError},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SimulatedMachine machine;
    if (c.exists) machine.WriteFile("a.txt", "old");
    machine.file_faults = c.faults;
    OutputFileId id = -1;
    ASSERT_EQ(machine.BeginOutputFile("a.txt", &id), c.begin);
    // With no output begun there is nothing to write, commit or abandon.
    if (c.begin != FileError::kNone) continue;
    ASSERT_EQ(machine.WriteOutputFile(id, "new"), c.write);
    if (c.write == FileError::kNone) {
      ASSERT_EQ(machine.CommitOutputFile(id), c.commit);
    } else {
      // After a failed write the output is given up, not committed, so the old content has to
      // stay.
      machine.AbandonOutputFile(id);
    }
    // The begin has passed on this path, so the other two steps decide. In the "committing" case
    // the file was missing and the commit fails, so it must still be missing afterwards; in the
    // "writing" case "old" must remain.
    const bool replaced =
        c.write == FileError::kNone && c.commit == FileError::kNone;
    EXPECT_EQ(machine.FileExists("a.txt"), c.exists || replaced);
    if (c.exists || replaced) {
      EXPECT_EQ(machine.ReadFile("a.txt"), replaced ? "new" : "old");
    }
  }
}

TEST(SimulatedMachineFilesTest, EachMachineHasItsOwnFiles) {
  SimulatedMachine first;
  SimulatedMachine second;
  first.WriteFile("a.txt", "1");
  EXPECT_TRUE(first.FileExists("a.txt"));
  EXPECT_FALSE(second.FileExists("a.txt"));
  // A missing file reads as empty, so only FileExists can tell it from a file with no content.
  EXPECT_EQ(second.ReadFile("a.txt"), "");
  first.WriteFile("B.TXT", "2");
  // Names sort by byte value and keep their case: 'B' (0x42) comes before 'a' (0x61).
  EXPECT_EQ(first.FileNames(), (std::vector<std::string>{"B.TXT", "a.txt"}));
}

}  // namespace
}  // namespace zambrik
