#include "services/files.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "errors/error_code.h"
#include "errors/stop_testing.h"
#include "platform/simulated/machine.h"

namespace zambrik {
namespace {

// Each test gets a machine and a table of its own, so number 1 is free and no file exists at the
// start.
class FileTableTest : public testing::Test {
 protected:
  std::optional<ErrorCode> Open(std::string_view name, std::int16_t number) {
    return StopCodeOf([&] { files_.OpenForOutput(name, number); });
  }
  std::optional<ErrorCode> PrintLine(std::int16_t number,
                                     std::string_view text) {
    return StopCodeOf([&] { files_.PrintLineToFile(number, text); });
  }
  std::optional<ErrorCode> Close(std::int16_t number) {
    return StopCodeOf([&] { files_.CloseFile(number); });
  }

  // Declared before files_, which keeps a reference to it: members are built in this order and
  // destroyed in reverse.
  SimulatedMachine machine_;
  FileTable files_{machine_};
};

// Closing 1 while 2 stays open leaves a gap below a used number, and the search must return to it
// rather than go on to 3.
TEST_F(FileTableTest, FreeFileNumberIsTheLowestUnused) {
  EXPECT_EQ(files_.FreeFileNumber(), 1);
  ASSERT_EQ(Open("a.txt", 1), std::nullopt);
  EXPECT_EQ(files_.FreeFileNumber(), 2);
  ASSERT_EQ(Open("b.txt", 2), std::nullopt);
  ASSERT_EQ(Close(1), std::nullopt);
  EXPECT_EQ(files_.FreeFileNumber(), 1);
}

// Number 1 stays open through the whole table, so that one row can break two rules and show which
// is tested first: "a*.txt" is already open as 1 but a bad name as 2.
TEST_F(FileTableTest, OpenForOutputChecksInOrder) {
  ASSERT_EQ(Open("open.txt", 1), std::nullopt);
  const struct {
    std::string_view name;
    std::int16_t number;
    ErrorCode code;
  } cases[] = {
      {"", 2, ErrorCode::kBadFileNameOrNumber},
      {"a.txt", 0, ErrorCode::kBadFileNameOrNumber},
      {"a.txt", -1, ErrorCode::kBadFileNameOrNumber},
      {"a.txt", 256, ErrorCode::kBadFileNameOrNumber},
      // The name and number come first, then the number in use, then the
      // name's form, and only then the drive.
      {"", 1, ErrorCode::kBadFileNameOrNumber},
      {"a.txt", 1, ErrorCode::kFileAlreadyOpen},
      {"a*.txt", 1, ErrorCode::kFileAlreadyOpen},
      {"a*.txt", 2, ErrorCode::kBadFileName},
      {"C:A*.TXT", 2, ErrorCode::kBadFileName},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.name << "\" as " << c.number);
    EXPECT_EQ(Open(c.name, c.number), c.code);
  }
  // None of the refused names was created, and number 2 is still free.
  EXPECT_EQ(files_.FreeFileNumber(), 2);
  // The close puts open.txt in place, so the list below must hold that name alone.
  ASSERT_EQ(Close(1), std::nullopt);
  EXPECT_EQ(machine_.FileNames(), std::vector<std::string>{"open.txt"});
}

// A name that passes the checks reaches the host as the program holds it:
// code page 437, DOS separators and drive included. What the drive and the
// separators mean is the host's.
TEST_F(FileTableTest, NamesReachTheHostAsTheyAre) {
  const std::string names[] = {"C:\\TOOLS\\LOG.TXT", "sub/fore.txt",
                               "\x84.txt"};
  std::int16_t number = 1;
  for (const std::string& name : names) {
    ASSERT_EQ(Open(name, number), std::nullopt);
    // A byte above 0x7F in the text, to show that content goes through as unchanged as the names
    // do.
    ASSERT_EQ(PrintLine(number, "\x9A"), std::nullopt);
    ASSERT_EQ(Close(number), std::nullopt);
    ++number;
  }
  EXPECT_EQ(machine_.FileNames(),
            (std::vector<std::string>{"C:\\TOOLS\\LOG.TXT", "sub/fore.txt",
                                      "\x84.txt"}));
  EXPECT_EQ(machine_.ReadFile("\x84.txt"), "\x9A\r\n");
}

TEST(IsValidDosFileNameTest, TheFileNameAlone) {
  const struct {
    std::string_view name;
    bool valid;
  } cases[] = {
      {"ZAMBRIK.TXT", true},
      {"zambrik", true},
      {"C:\\TOOLS\\ZAMBRIK.TXT", true},
      {"a:x", true},
      {"tools/zambrik.txt", true},
      {"..\\zambrik.txt", true},
      {".\\zambrik.txt", true},
      {"\x84rger.txt", true},
      {"..", true},
      {"dir/", true},
      // One dot in the file's name.
      {"a.b.c", false},
      {"dir\\a.b.c", false},
      {"...", false},
      {"a..b", false},
      // Control characters and the listed signs.
      {"a\x01.txt", false},
      {"a\x1F", false},
      {"a\t", false},
      {"a+b", false},
      {"a,b", false},
      {"a;b", false},
      {"a<b", false},
      {"a=b", false},
      {"a>b", false},
      {"a[b", false},
      {"a]b", false},
      {"a|b", false},
      {"a\"b", false},
      {"a*.txt", false},
      {"a?.txt", false},
      {"dir\\a?.txt", false},
      {"/home/first.last/a+b.txt", false},
      // A colon only right after a leading drive letter.
      {"ab:c", false},
      {":x", false},
      {"1:x", false},
      {"C::x", false},
      {"dir/a:b.txt", false},
      // The folders are the host's, whatever their names hold: two dots, a
      // comma, a plus sign, brackets, blanks, control characters, "?" for a
      // letter that code page 437 lacks, a colon.
      {"zambrik-1.2.3-linux-x86_64/zambrik.txt", true},
      {"/home/first.last/bin/zambrik.txt", true},
      {"C:\\Users\\OneDrive - Contoso, Inc\\zambrik.txt", true},
      {"a+b\\[x]\\zambrik.txt", true},
      {"/home/me/?\xA2"
       "d?/zambrik.txt",
       true},
      {"my\ttools/a;b=c|d/zambrik.txt", true},
      {"C:\\D:\\x", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.name)));
    EXPECT_EQ(IsValidDosFileName(c.name), c.valid);
  }
}

TEST_F(FileTableTest, LinesGoInWholeWithCrLf) {
  // The buffer takes 512 bytes; lines that end on, just before and across
  // its boundary must come out intact, the line end split or not.
  std::string varied;
  // 26 does not divide 512, so each buffer starts at another letter and a lost, repeated or
  // swapped one would show. With CR LF the line has 1502 bytes: two full buffers go out while
  // printing and 478 bytes at the close.
  for (int i = 0; i < 1500; ++i) varied += char('a' + i % 26);
  // With CR LF, 510 bytes fill the buffer exactly and leave nothing for the close; 511 put CR at
  // its end and LF in the next one; 512 move the whole line end there. In the last case the
  // boundary falls inside the second line, after 302 + 210 bytes.
  const std::vector<std::string> cases[] = {
      {"x"},
      {""},
      {"3 + 4 = 7", "second"},
      {std::string(510, 'a')},
      {std::string(511, 'b')},
      {std::string(512, 'c')},
      {varied},
      {std::string(300, 'd'), std::string(300, 'e'), varied},
  };
  for (const std::vector<std::string>& lines : cases) {
    SCOPED_TRACE(testing::Message() << lines.size() << " lines, first of "
                                    << lines[0].size() << " bytes");
    // A new machine for each case, so that no content of the case before can make up for missing
    // bytes.
    SimulatedMachine machine;
    FileTable files(machine);
    std::string expected;
    EXPECT_EQ(StopCodeOf([&] {
                files.OpenForOutput("log.txt", 1);
                for (const std::string& line : lines) {
                  files.PrintLineToFile(1, line);
                  expected += line + "\r\n";
                }
                files.CloseFile(1);
              }),
              std::nullopt);
    EXPECT_EQ(machine.ReadFile("log.txt"), expected);
  }
}

TEST_F(FileTableTest, PrintLineToFileNeedsAnOpenNumber) {
  ASSERT_EQ(Open("log.txt", 1), std::nullopt);
  // 0, -1 and 256 must be refused before they index the records; 2 and 255 are valid indexes and
  // fail on the open flag.
  for (const std::int16_t number : {0, -1, 2, 255, 256}) {
    SCOPED_TRACE(number);
    EXPECT_EQ(PrintLine(number, "x"), ErrorCode::kBadFileNameOrNumber);
  }
  ASSERT_EQ(Close(1), std::nullopt);
  // Closed is as good as never opened.
  EXPECT_EQ(PrintLine(1, "x"), ErrorCode::kBadFileNameOrNumber);
}

// The old content is far longer than the new, so writing over its start without replacing it would
// leave a visible tail.
TEST_F(FileTableTest, CloseReplacesTheOldContentWhole) {
  machine_.WriteFile("log.txt", std::string(1000, 'o'));
  ASSERT_EQ(Open("log.txt", 1), std::nullopt);
  ASSERT_EQ(PrintLine(1, "x"), std::nullopt);
  // Until the close, the old content stands.
  EXPECT_EQ(machine_.ReadFile("log.txt"), std::string(1000, 'o'));
  ASSERT_EQ(Close(1), std::nullopt);
  EXPECT_EQ(machine_.ReadFile("log.txt"), "x\r\n");
  // A single name also shows that the replacement leaves no second file behind.
  EXPECT_EQ(machine_.FileNames(), std::vector<std::string>{"log.txt"});
}

// The buffer is empty at the close, so no write reaches the host and the commit alone has to
// replace "old".
TEST_F(FileTableTest, CloseWithNothingWrittenLeavesAnEmptyFile) {
  machine_.WriteFile("log.txt", "old");
  ASSERT_EQ(Open("log.txt", 1), std::nullopt);
  ASSERT_EQ(Close(1), std::nullopt);
  // Asked separately, because ReadFile gives an empty string for a missing file as well.
  EXPECT_TRUE(machine_.FileExists("log.txt"));
  EXPECT_EQ(machine_.ReadFile("log.txt"), "");
}

TEST_F(FileTableTest, CloseOfANumberNotOpenIsIgnored) {
  ASSERT_EQ(Open("log.txt", 1), std::nullopt);
  // The same numbers that PrintLineToFile refuses: closing is the lenient call, so a caller need
  // not know what is open.
  for (const std::int16_t number : {0, -1, 2, 255, 256}) {
    SCOPED_TRACE(number);
    EXPECT_EQ(Close(number), std::nullopt);
  }
  // The open file was not disturbed.
  ASSERT_EQ(PrintLine(1, "x"), std::nullopt);
  ASSERT_EQ(Close(1), std::nullopt);
  EXPECT_EQ(machine_.ReadFile("log.txt"), "x\r\n");
}

// The second open starts from nothing: "first" must be gone, not followed by "second".
TEST_F(FileTableTest, NumberCanBeOpenedAgainAfterClosing) {
  ASSERT_EQ(Open("log.txt", 1), std::nullopt);
  ASSERT_EQ(PrintLine(1, "first"), std::nullopt);
  ASSERT_EQ(Close(1), std::nullopt);
  ASSERT_EQ(Open("log.txt", 1), std::nullopt);
  ASSERT_EQ(PrintLine(1, "second"), std::nullopt);
  ASSERT_EQ(Close(1), std::nullopt);
  EXPECT_EQ(machine_.ReadFile("log.txt"), "second\r\n");
}

// The host's failures stop with the number it gives, at the step it gives
// it; the old content stays whole, and the number is free again.
TEST(FileTableFaultTest, HostFaultsStopWithTheirNumbers) {
  // Each row plants one fault and leaves the other three slots at {}, so the expected code can
  // come from one step only.
  const struct {
    const char* what;
    bool exists;
    FileFaults faults;
    ErrorCode code;
  } cases[] = {
      {"read-only",
       true,
       {FileError::kPathFileAccessError, {}, {}, {}},
       ErrorCode::kPathFileAccessError},
      {"sharing violation",
       true,
       {FileError::kPermissionDenied, {}, {}, {}},
       ErrorCode::kPermissionDenied},
      {"no directory",
       false,
       {{}, FileError::kPathNotFound, {}, {}},
       ErrorCode::kPathNotFound},
      {"directory full",
       false,
       {{}, FileError::kTooManyFiles, {}, {}},
       ErrorCode::kTooManyFiles},
      {"still missing once created",
       false,
       {{}, FileError::kFileNotFound, {}, {}},
       ErrorCode::kFileNotFound},
      {"name the system cannot take",
       false,
       {{}, FileError::kBadFileName, {}, {}},
       ErrorCode::kBadFileName},
      {"drive not ready",
       false,
       {{}, FileError::kDiskNotReady, {}, {}},
       ErrorCode::kDiskNotReady},
      {"disk full",
       true,
       {{}, {}, FileError::kDiskFull, {}},
       ErrorCode::kDiskFull},
      {"device failure",
       true,
       {{}, {}, FileError::kDeviceIoError, {}},
       ErrorCode::kDeviceIoError},
      {"failure putting the file in place",
       true,
       {{}, {}, {}, FileError::kPathFileAccessError},
       ErrorCode::kPathFileAccessError},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SimulatedMachine machine;
    if (c.exists) machine.WriteFile("log.txt", "old");
    machine.file_faults = c.faults;
    FileTable files(machine);
    // All rows run the same three calls, and the first stop ends the sequence. The line "new"
    // takes 5 bytes with its end and stays buffered, so a write fault shows up in CloseFile here.
    EXPECT_EQ(StopCodeOf([&] {
                files.OpenForOutput("log.txt", 1);
                files.PrintLineToFile(1, "new");
                files.CloseFile(1);
              }),
              c.code);
    // A stop leaves the old content whole.
    EXPECT_EQ(machine.ReadFile("log.txt"), c.exists ? "old" : "");
    EXPECT_EQ(machine.FileExists("log.txt"), c.exists);
    // Holds by three routes: a failed open never sets the flag, a failed write clears it in
    // WriteOut, and a failed commit comes after CloseFile has cleared it.
    EXPECT_EQ(files.FreeFileNumber(), 1);
  }
}

TEST(FileTableFaultTest, FullBufferGoesOutBeforeTheClose) {
  // A write failure shows at the line that fills the buffer, not later.
  SimulatedMachine machine;
  machine.file_faults.write = FileError::kDiskFull;
  FileTable files(machine);
  ASSERT_EQ(StopCodeOf([&] { files.OpenForOutput("log.txt", 1); }),
            std::nullopt);
  // 7 bytes with the line end stay in the buffer, so the planted fault is not met yet.
  EXPECT_EQ(StopCodeOf([&] { files.PrintLineToFile(1, "short"); }),
            std::nullopt);
  // 505 of the 600 bytes fill the buffer to 512, and the write that follows fails inside this
  // call.
  EXPECT_EQ(
      StopCodeOf([&] { files.PrintLineToFile(1, std::string(600, 'x')); }),
      ErrorCode::kDiskFull);
  EXPECT_FALSE(machine.FileExists("log.txt"));
}

// The numbers are written out rather than taken from ErrorCode, so a change made to both lists
// alike would still fail here.
TEST(ErrorCodeOfTest, TheHostsNumberIsTheErrorNumber) {
  const struct {
    FileError error;
    int number;
  } cases[] = {
      {FileError::kFileNotFound, 53},
      {FileError::kDeviceIoError, 57},
      {FileError::kDiskFull, 61},
      {FileError::kBadFileName, 64},
      {FileError::kTooManyFiles, 67},
      {FileError::kPermissionDenied, 70},
      {FileError::kPathFileAccessError, 75},
      {FileError::kPathNotFound, 76},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    EXPECT_EQ(CodeValue(ErrorCodeOf(c.error)), c.number);
  }
}

}  // namespace
}  // namespace zambrik
